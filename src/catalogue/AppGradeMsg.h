// Messages of the application grade: the host's request with the complete
// grade URL, and the answer with the service's code and message.
#pragma once

#include <string>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into answerTaskId.
class RequestAppGradeMsg : public BaseMessage<RequestAppGradeMsg> {
 public:
  std::wstring subject;  // names the worker; echoed
  std::wstring tagText1;
  std::wstring tagText2;
  std::wstring gradeUrl;  // fetched as it stands, redirects not followed
  int answerTaskId = 0;
};

// Carries no task id; the base's fields are not used.
class ResponseAppGradeMsg : public BaseMessage<ResponseAppGradeMsg> {
 public:
  std::wstring subject;
  std::wstring tagText1;
  std::wstring message;  // the service's "msg"
  std::wstring tagText2;
  bool success = false;  // the service's "code" is the number 0
};
