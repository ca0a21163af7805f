// Messages of the minimum iTunes version check: the host's device answer that
// starts it, the module's in-place query and the answer to the main window.
#pragma once

#include <string>

#include "core/BaseMessage.h"

// The host's answer with a device's base information (Send road). Only these
// fields are read.
class ResponseDeviceBaseInfoMsg : public BaseMessage<ResponseDeviceBaseInfoMsg> {
 public:
  std::wstring deviceId;
  int checkSelector = 0;  // the check runs only for 1
  std::wstring fwVersion;
};

// Module -> host, answered in place: the host fills miniVersion (empty when
// it has none).
class RequestItunesMiniVerReqMsg : public BaseMessage<RequestItunesMiniVerReqMsg> {
 public:
  std::wstring deviceId;
  std::wstring miniVersion;
};

// Sent only when the installed version is older than the minimum. The base's
// taskId stays 0.
class ResponseItunesMiniVerReqMsg : public BaseMessage<ResponseItunesMiniVerReqMsg> {
 public:
  std::wstring deviceId;
  bool needUpdate = false;  // true in every message the module sends
  std::wstring itunesVersion;
};
