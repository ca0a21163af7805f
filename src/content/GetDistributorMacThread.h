// Distributor marking: sends this PC's MAC address and records the answer:
// entry 45 of keyed store 1 set to "0" for a distributor PC, and
// "DistributorMac"/"IsMac" in CConfig::distributorIniPath in every case
// with an answer. No answer message, no log.
#pragma once

#include <string>
#include <vector>

#include "framework/BaseThread.h"
#include "road/ServiceRoad.h"

// Status above 0, then a structure holding the marking value (an int32
// missing from it reads as 0). False and empty otherwise.
bool ParseDistributorMac(VxNetResponse::CNetStreamExport& stream, std::vector<int>& out);

// GET "/protocol/GetDistributorMac" on the main host with "&mac=" URL-encoded.
class GetDistributorMac : public ServiceRoad::Request<std::vector<int>, ParseDistributorMac> {
 public:
  GetDistributorMac(VxNetResponse::IHttpInterface* http, const std::string& mac);
};

class GetDistributorMacThread : public BaseThread {
 public:
  GetDistributorMacThread(const std::string& name, int taskId);
  int Action() override;
};
