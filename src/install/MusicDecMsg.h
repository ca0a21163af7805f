// Messages of the music decoder add-on.
#pragma once

#include <cstdint>
#include <string>

#include "core/BaseMessage.h"

// Send road: nothing is written back. The answer carries the worker's task
// id in requestTaskId.
class RequestMusicDecMsg : public BaseMessage<RequestMusicDecMsg> {
 public:
  std::wstring deviceId;  // for the cuid hook; echoed
  std::wstring hostText;  // copied into the worker, not read
  int32_t hostValue = 0;  // echoed
};

// Sent to the main window at most once per request; base taskId not set.
class ResponseMusicDecMsg : public BaseMessage<ResponseMusicDecMsg> {
 public:
  std::wstring deviceId;
  int32_t requestTaskId = 0;
  bool result = false;  // true: the add-on was unpacked and its manifest written
  int32_t hostValue = 0;
};
