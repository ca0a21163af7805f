// The binary-answer request of the pre-install recommendations: main host,
// POST, no "lan" key and no common tail.
#pragma once

#include <string>
#include <vector>

#include "catalogue/PreInstallRecommendSoftMsg.h"
#include "road/ServiceRoad.h"

struct PreInstallQueryParams {
  std::string platform;
  std::string fw;
  int isipad = 0;
  std::string imei;
  std::string ids;
};

// The installed ids of a connected device, each followed by "|"; empty when
// the device is not found or has no applications.
std::string GetPreInstallAppIds(const std::wstring& deviceId);

// Leaves `out` empty (false) when the status is not positive or the outer
// structure is missing.
bool ParsePreInstallSoftItems(VxNetResponse::CNetStreamExport& stream,
                              std::vector<PreInstallSoftItem>& out);

class GetRecommendSoftsPreInstall
    : public ServiceRoad::Request<std::vector<PreInstallSoftItem>, ParsePreInstallSoftItems> {
 public:
  GetRecommendSoftsPreInstall(VxNetResponse::IHttpInterface* http,
                              const PreInstallQueryParams& params);
};
