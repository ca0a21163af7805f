// Messages of the guide tutorials and the local guide pages.
#pragma once

#include <string>

#include "core/BaseMessage.h"

// GetData road; the task id is written into taskId before the worker starts.
class RequestGuidInfo : public BaseMessage<RequestGuidInfo> {
 public:
  int guideType = 0;  // the iOS guide variant
  std::wstring deviceId;
  int platform = 0;   // 1 = iOS, 0 = Android
  std::wstring manufacturer;
  std::wstring fwVersion;
  bool guideFlag = false;  // chooses between an Android maker's two guides
};

// taskId is the worker's task id.
class ResponseGuidInfo : public BaseMessage<ResponseGuidInfo> {
 public:
  int code = -1;       // the service's "Code"; -1 when none was read
  std::string url;     // the service's "url", as received
  bool needsGuide = true;
};

// GetData road; the launcher writes the task id into taskId.
class ReuqestiOSAllowInstallMsg : public BaseMessage<ReuqestiOSAllowInstallMsg> {
 public:
  std::wstring fwVersion;
};

class ResponseiOSAllowInstallMsg : public BaseMessage<ResponseiOSAllowInstallMsg> {
 public:
  int code = -1;
  std::string url;
  bool needsGuide = true;
};

// GetData road, answered in place: pageType in (0 to 5), pagePath out. Any
// other type leaves the request as it was.
class RequestGetGuidDeaultUrl : public BaseMessage<RequestGetGuidDeaultUrl> {
 public:
  std::string pagePath;
  int pageType = 0;
};
