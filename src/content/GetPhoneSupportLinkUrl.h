// The support-link request of the binary answer protocol: the device's
// platform, firmware and iPad flag in, the first group of links out.
#pragma once

#include <vector>

#include "content/PhoneSupportMsg.h"
#include "road/ServiceRoad.h"
#include "road/SoftQueryParams.h"

// platform, fw and isipad as the catalogue lists read them; no IMEI.
using SupportLinkQuery = SoftQueryParams;

// The groups of links; only the first is ever read.
using SupportLinkGroups = std::vector<std::vector<SupportLinkItem>>;

// Reads the first group: a positive group count, then its structure holding
// a list of three-string items. `out` holds that group, or nothing when
// there is no group to open.
bool ParseSupportLinkGroups(VxNetResponse::CNetStreamExport& stream, SupportLinkGroups& out);

// GET on the main host of the configured family.
class GetPhoneSupportLinkUrl
    : public ServiceRoad::Request<SupportLinkGroups, ParseSupportLinkGroups> {
 public:
  GetPhoneSupportLinkUrl(VxNetResponse::IHttpInterface* http, const SupportLinkQuery& query);
};
