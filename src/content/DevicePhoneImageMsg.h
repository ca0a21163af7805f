// Messages of the device pictures: the host's request, the answer posted to
// its main window, and the module's in-place query for the device's key.
#pragma once

#include <string>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into imageTaskId
// (the base's taskId stays 0).
class RequestDevicePhoneImageMsg : public BaseMessage<RequestDevicePhoneImageMsg> {
 public:
  std::wstring deviceId;
  std::wstring callerText;  // returned unchanged
  std::wstring imagePath;   // the picture file to fill; also names the answer cache
  int imageTaskId = 0;
};

// Posted once for every request.
class ResponseDevicePhoneImageMsg : public BaseMessage<ResponseDevicePhoneImageMsg> {
 public:
  int imageTaskId = 0;
  std::wstring deviceId;
  std::wstring callerText;
  std::wstring imagePath;
  bool success = false;  // the step succeeded and the file holds more than 5000 bytes
  int screenStartX = 0;
  int screenStartY = 0;
  int screenWidth = 0;
  int screenHeight = 0;
};

// Module -> host, answered in place through GetData: the key under which the
// host knows the device. Stays empty when no host handler answers.
class RequestDeviceInstantKeyMsg : public BaseMessage<RequestDeviceInstantKeyMsg> {
 public:
  std::wstring deviceId;
  std::string deviceKey;
};
