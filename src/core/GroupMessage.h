// Grouped answers: window message 1123 (begin, carrying the handlers the
// message center collected for T), the items as 1124, then 1122 (end). All
// three are sent, not posted, so the worker waits for the window each time.
//
//   ResponseXMsg answer;             // on the worker's stack
//   answer.ownTaskId = taskId;       // group types carry their id in a field
//   answer.BeginGroup();             //   of their own (not BaseMessage::taskId)
//   for (...) { fill; answer.SendTo(Singleton::_hWnd); }
//   EndGroup(Singleton::_hWnd, answer);
//
// Ownership: the handler array comes from MessageCenter::GroupMsgHandler
// (new[]) and belongs to the message, which frees it with delete[] in its
// destructor and before it takes another list. Every copy owns an array of
// its own with the same pointers in the same order.
#pragma once

#include "core/BaseMessage.h"

template <class T>
class GroupMessage : public BaseMessage<T> {
 public:
  IHandler** handlers = nullptr;
  unsigned handlerCount = 0;

  GroupMessage() = default;

  // A copy starts with a fresh base part (flag false, integers 0, text
  // empty) and takes only the source's list and flag.
  GroupMessage(const GroupMessage& other) : BaseMessage<T>() { CopyHandlers(other); }

  // As the copy: a fresh base part, then the source's list and flag.
  GroupMessage& operator=(const GroupMessage& other) {
    if (&other == this) return *this;
    BaseMessage<T>::operator=(BaseMessage<T>());
    CopyHandlers(other);
    return *this;
  }

  ~GroupMessage() override { delete[] handlers; }

  // Delivers only to a handler in the list; no RecordHandle, no copy.
  bool Dispatch(IHandler* h) override {
    if (h == nullptr || handlers == nullptr || handlerCount == 0) return false;
    for (unsigned i = 0; i < handlerCount; ++i) {
      if (handlers[i] != h) continue;
      // Listed handlers were collected for T; the checked cast keeps a
      // foreign handler that claims T's type name from being misused.
      auto* handler = dynamic_cast<BaseHandler<T>*>(h);
      return handler != nullptr && handler->Handle(&this->Self());
    }
    return false;
  }

  // Collects the handler list for T and sends the begin message (1123) to the
  // main window with a heap copy that carries it; the window owns the copy.
  void BeginGroup() {
    delete[] handlers;
    handlers = nullptr;
    handlerCount = 0;
    Singleton::GetMessageCenter()->GroupMsgHandler(this, handlers, handlerCount);
    SendCopyTo(Singleton::_hWnd.load(), WM_OSTREL_GROUP_BEGIN, new T(this->Self()));
  }

  void CopyHandlers(const GroupMessage& other) {
    if (&other == this) return;
    delete[] handlers;
    handlers = nullptr;
    handlerCount = other.handlers != nullptr ? other.handlerCount : 0;
    if (handlerCount != 0) {
      handlers = new IHandler*[handlerCount];
      for (unsigned i = 0; i < handlerCount; ++i) handlers[i] = other.handlers[i];
    }
    this->flag = other.flag;
  }
};

// Ends a grouped answer: sends a heap copy of message as window message 1122;
// the window owns the copy. Which message ends the group is the feature's
// choice (the one that began it, or a fresh one with only its id set).
template <class T>
int EndGroup(HWND window, const GroupMessage<T>& message) {
  return SendCopyTo(window, WM_OSTREL_GROUP_END, new T(static_cast<const T&>(message)));
}
