// The white-list question and its answer.
#pragma once

#include <string>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into the base taskId.
class RequestQPKWhiteListMsg : public BaseMessage<RequestQPKWhiteListMsg> {
 public:
  std::wstring identifier;  // the bundle identifier to test
  std::wstring deviceId;    // passed to the cuid hook
};

// Sent once per request through the message center; base taskId = the
// worker's task id.
class ResponseQPKWhiteListMsg : public BaseMessage<ResponseQPKWhiteListMsg> {
 public:
  std::wstring answerText;  // left empty
  bool inWhiteList = false;
};
