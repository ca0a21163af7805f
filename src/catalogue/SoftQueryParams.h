// The four device values the catalogue lists send, and the choice between
// the main-host and the store-host variant of a catalogue request.
#pragma once

#include <string>

#include "device/DeviceData.h"
#include "web/IHttpInterface.h"

struct SoftQueryParams {
  std::string platform;  // "1" for an iOS device, "4" for any other OS type
  std::string fw;
  int isipad = 0;
  std::string imei;
};

// Reads the values from a connected device. The device calls may throw
// VxK2Corvane::CorvaneException.
SoftQueryParams MakeSoftQueryParams(VxK2Corvane::DeviceData& device);

// The store-host variant serves only an iOS device that the request marks as
// not jailbroken; the device library is not asked about its jailbreak.
bool UsesStoreHost(const SoftQueryParams& params, bool jailbroken);

// "&platform=..&fw=..&isipad=.." and, for the main-host variants,
// "&imei=..", each value through the transport.
std::string SoftQueryText(VxNetResponse::IHttpInterface& http, const SoftQueryParams& params,
                          bool withImei);
