// Messages of the module menu and the top menu. The menu texts are the
// service's answer decoded from UTF-8 and left unparsed: the host reads them.
#pragma once

#include <string>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into answerTaskId
// after the worker has started.
class RequestMoudleMenuDataMsg : public BaseMessage<RequestMoudleMenuDataMsg> {
 public:
  std::wstring firstText;  // copied to the worker, never read
  std::wstring version;
  std::wstring language;   // sent as "lan"; picks the host family
  int answerTaskId = 0;
};

class RequestMoudleTopMenuDataMsg : public BaseMessage<RequestMoudleTopMenuDataMsg> {
 public:
  std::wstring version;
  int answerTaskId = 0;
};

class ResponseMoudleMenuDataMsg : public BaseMessage<ResponseMoudleMenuDataMsg> {
 public:
  int menuTaskId = 0;
  std::wstring menuText;
  bool success = false;  // false only when the fetch was interrupted by an exception
};

class ResponseMoudleTopMenuDataMsg : public BaseMessage<ResponseMoudleTopMenuDataMsg> {
 public:
  int menuTaskId = 0;
  std::wstring version;  // the request's
  std::wstring menuText;
  bool hostFlag = false;  // always false: the module never sets it
  bool success = false;
};
