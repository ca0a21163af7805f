// The four device values the rankings and the editor picks send, and their
// parameter text.
#pragma once

#include <string>

#include "road/ServiceRoad.h"
#include "web/IHttpInterface.h"

struct SoftQueryParams {
  std::string platform;  // "1" for an iOS device, "4" for any other OS type
  std::string fw;
  int isipad = 0;
  std::string imei;
};

SoftQueryParams MakeSoftQueryParams(const ServiceRoad::DeviceValues& device);

// Whether the parameter text carries "&imei=": the main-host classes send
// the IMEI, the store-host classes do not.
bool SoftListSendsImei(ServiceRoad::HostClass hostClass);

// "&platform=..&fw=..&isipad=.." and, when withImei, "&imei=..".
std::string SoftQueryText(VxNetResponse::IHttpInterface& http, const SoftQueryParams& params,
                          bool withImei);
