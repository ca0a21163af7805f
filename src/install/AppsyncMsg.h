// Messages of the AppSync add-on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into
// requestTaskId. The worker takes a copy of the whole request.
class RequestDownloadAppsync : public BaseMessage<RequestDownloadAppsync> {
 public:
  std::wstring deviceId;
  std::wstring fwVersion;  // firmware version
  std::wstring model;
  int32_t requestTaskId = 0;
};

// Delivered once per request through the message center; base taskId not
// set. debPaths: the package files found after unpacking, in number order,
// in the host's path form ("\" literals kept).
class ResponseDownloadAppsync : public BaseMessage<ResponseDownloadAppsync> {
 public:
  std::wstring deviceId;
  int32_t requestTaskId = 0;
  std::vector<std::wstring> debPaths;
};
