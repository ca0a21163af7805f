// Batch downloads: the host names a batch list; the module hands every link
// of it to the host's download centre and answers once.
#pragma once

#include <cstdint>
#include <string>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into requestTaskId.
class RequestBatchDownloadMsg : public BaseMessage<RequestBatchDownloadMsg> {
 public:
  std::wstring contextText;   // echoed in the answer
  std::wstring deviceId;
  std::wstring listUrl;       // address of the batch list
  std::wstring platformName;  // "Android" or "iOS", any case
  bool passFlag = false;      // handed to every download task
  int32_t requestTaskId = 0;
};

// The base taskId is not set.
class ResponseBatchDownloadMsg : public BaseMessage<ResponseBatchDownloadMsg> {
 public:
  int32_t centerTaskId = 0;  // the centre's task id of the last link it answered 1 for
  std::wstring contextText;
  int32_t requestTaskId = 0;  // the worker's task id
  bool allAdded = false;
};
