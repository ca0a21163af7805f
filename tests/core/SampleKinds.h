// Message kinds and handlers that exist only in these tests, so the templates
// and the launch pattern can be checked before any feature kind is built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/BaseHandler.h"
#include "core/BaseMessage.h"
#include "core/GroupMessage.h"

namespace sample {

// A GetData-road request with fields of the kinds the launch plans point at.
struct RequestMsg : BaseMessage<RequestMsg> {
  std::wstring deviceId;
  std::wstring keyword;
  std::vector<std::wstring> names;
  std::wstring answer;
  int requestId = 0;
  int command = 0;
  int namedTaskId = 0;
  int answerTaskId = 0;  // a field of the request's own, not BaseMessage::taskId
};

// A Send-road notice.
struct NoticeMsg : BaseMessage<NoticeMsg> {
  std::wstring text;
  std::vector<int> values;
};

// A grouped answer; its task id lives in a field of its own.
struct GroupMsg : GroupMessage<GroupMsg> {
  int groupTaskId = 0;
  std::wstring item;
};

// Send-road handler. It treats what it receives as borrowed, except that as
// an asynchronous handler it owns (and frees) the copies it is given.
template <class T>
class SendHandler : public BaseHandler<T> {
 public:
  explicit SendHandler(bool result = true) : result_(result) {}

  bool Handle(const T* message) override {
    seen.push_back(message);
    if (this->IsAsync()) owned.emplace_back(message);
    return result_;
  }
  void Begin(const T* message) override { begins.push_back(message); }
  void End(const T* message) override { ends.push_back(message); }

  std::vector<const T*> seen;
  std::vector<const T*> begins;
  std::vector<const T*> ends;
  std::vector<std::unique_ptr<const T>> owned;

 private:
  bool result_;
};

// GetData-road handler that answers in place.
class GetDataHandler : public BaseGetData<RequestMsg> {
 public:
  bool Handle(RequestMsg* message) override {
    seen.push_back(message);
    message->answer = L"filled";
    return true;
  }
  std::vector<RequestMsg*> seen;
};

}  // namespace sample
