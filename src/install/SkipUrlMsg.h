// Redirect resolution: the final address behind a link the host shows.
#pragma once

#include <cstdint>
#include <string>

#include "core/BaseMessage.h"
#include "web/DeviceInfoForOstrel.h"

// GetData road, copied whole into the worker; the launcher writes the
// worker's task id into requestTaskId.
class RequestSkipUrlMsg : public BaseMessage<RequestSkipUrlMsg> {
 public:
  std::wstring deviceId;
  EnumPhoneOS phoneOS = EnumPhoneOS_Android;  // tail defaults for an unregistered device
  std::wstring contextText;                   // echoed
  int32_t contextValue = 0;                   // echoed
  std::wstring skipUrl;                       // the link to resolve
  std::wstring contextText2;                  // echoed
  int32_t requestTaskId = 0;
};

// The base taskId is not set. The resolved address is outside input handed
// over unchecked; empty when neither a redirect nor the page gave one.
class ResponseSkipUrlMsg : public BaseMessage<ResponseSkipUrlMsg> {
 public:
  std::wstring deviceId;
  int32_t requestTaskId = 0;  // the worker's task id
  std::wstring contextText;
  int32_t contextValue = 0;
  std::wstring skipUrl;  // the link as asked for, with the common query tail
  std::wstring resolvedUrl;
  std::wstring location;  // the same text as resolvedUrl
  std::wstring contextText2;
};
