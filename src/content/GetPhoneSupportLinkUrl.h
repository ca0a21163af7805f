// The support-link request of the binary answer protocol: the device's
// platform, firmware and iPad flag in, the first group of links out.
#pragma once

#include <vector>

#include "catalogue/SoftQueryParams.h"
#include "content/PhoneSupportMsg.h"
#include "web/BaseRequest.h"

// platform, fw and isipad as the catalogue lists read them; no IMEI.
using SupportLinkQuery = SoftQueryParams;

// Reads the first group of links: a positive group count, then its
// structure holding a list of three-string items. False, with `out` empty,
// when there is no group to open.
bool ParseSupportLinkGroup(VxNetResponse::CNetStreamExport& stream,
                           std::vector<SupportLinkItem>& out);

class GetPhoneSupportLinkUrl : public VxNetResponse::BaseRequest {
 public:
  // GET on the main host of the configured family.
  GetPhoneSupportLinkUrl(VxNetResponse::IHttpInterface* transport, const SupportLinkQuery& query);

  // Fills groups with the first group only; always true.
  bool Parse(VxNetResponse::CNetStreamExport* stream) override;

  std::vector<std::vector<SupportLinkItem>> groups;
};
