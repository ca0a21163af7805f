// Messages of the recommended contacts.
#pragma once

#include <string>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into taskId.
class RequestContactRecommendedMsg : public BaseMessage<RequestContactRecommendedMsg> {
 public:
  std::wstring deviceId;
};

class ResponseContactRecommendedMsg : public BaseMessage<ResponseContactRecommendedMsg> {
 public:
  std::wstring deviceId;
  int contactTaskId = 0;
  bool ready = false;  // the contact data is on disk
};
