// The template every request, answer and host query derives from:
//   class RequestXMsg : public BaseMessage<RequestXMsg> { ...own fields... };
// T is the most-derived message type; its copy constructor is the one every
// hand-over uses, so T's own fields must copy deeply (strings, lists).
//
// Ownership:
// - A message built on a stack or as a member is destroyed by its builder.
// - PostTo/SendTo hand the window a heap copy (window message 1124, the copy
//   as an IMessage* in the second parameter); the receiver owns and deletes
//   it. A post that fails frees its copy here.
// - Dispatch to an asynchronous handler hands that handler a heap copy, which
//   the handler then owns.
// Threads: a message is used by one thread at a time; every hand-over to
// another thread is a copy.
#pragma once

#include <string>

#include "core/BaseHandler.h"
#include "framework/IMessage.h"
#include "framework/MessageCenter.h"
#include "framework/Singleton.h"
#include "win32/Window.h"
#include "win32/WinTypes.h"

// Window messages to the host's main window; the first parameter is always 0.
constexpr UINT WM_OSTREL_GROUP_END = WM_USER + 98;    // 1122
constexpr UINT WM_OSTREL_GROUP_BEGIN = WM_USER + 99;  // 1123
constexpr UINT WM_OSTREL_DELIVER = WM_USER + 100;     // 1124

// Hands a heap copy to a window as the second parameter (an IMessage*).
// Once the window has it, the window owns it. A copy no window can receive
// is freed here: a failed post, and a send whose window procedure did not
// run (a null, unknown or destroyed window, also one destroyed during the
// send).
inline int PostCopyTo(HWND window, UINT msg, IMessage* copy) {
  const BOOL posted = PostMessageW(window, msg, 0, reinterpret_cast<LPARAM>(copy));
  if (posted == 0) delete copy;
  return posted;
}

inline int SendCopyTo(HWND window, UINT msg, IMessage* copy) {
  LRESULT result = 0;
  if (!SendMessageDelivered(window, msg, 0, reinterpret_cast<LPARAM>(copy), &result)) {
    delete copy;
    return 0;
  }
  return static_cast<int>(result);
}

template <class T>
class BaseMessage : public IMessage {
 public:
  // Task id of the worker that serves the request (or answers it). Types
  // that carry the id elsewhere give their own field a distinct name.
  int taskId = 0;
  // Carried unchanged by every copy; the module neither sets nor reads them.
  int auxInt1 = 0;
  int auxInt2 = 0;
  std::wstring auxText;

  BaseMessage() = default;
  BaseMessage(const BaseMessage&) = default;
  BaseMessage& operator=(const BaseMessage&) = default;
  ~BaseMessage() override = default;

  // Send road: false (and nothing recorded) when h is no handler of T.
  bool Dispatch(IHandler* h) override {
    auto* handler = dynamic_cast<BaseHandler<T>*>(h);
    if (handler == nullptr) return false;
    Singleton::GetMessageCenter()->RecordHandle(handler, this);
    if (h->IsAsync()) {
      // The copy belongs to the handler from here on.
      const T* copy = new T(Self());
      return handler->Handle(copy);
    }
    return handler->Handle(&Self());
  }

  int PostTo(HWND window) override {
    T* copy = new T(Self());
    copy->flag = flag;
    return PostCopyTo(window, WM_OSTREL_DELIVER, copy);
  }

  // GetData road: the handler works on this very message, never on a copy.
  bool DispatchGetData(IHandler* h) override {
    auto* handler = dynamic_cast<BaseGetData<T>*>(h);
    if (handler == nullptr) return false;
    Singleton::GetMessageCenter()->RecordHandle(handler, this);
    return handler->Handle(&Self());
  }

  void NotifyBegin(IHandler* h) override {
    if (auto* handler = dynamic_cast<BaseHandler<T>*>(h)) handler->Begin(&Self());
  }

  void NotifyEnd(IHandler* h) override {
    if (auto* handler = dynamic_cast<BaseHandler<T>*>(h)) handler->End(&Self());
  }

  virtual bool Send() { return Singleton::GetMessageCenter()->Send(this); }

  virtual int PostToMainWindow() { return PostTo(Singleton::_hWnd.load()); }

  // The window procedure runs (on the window's thread) before this returns
  // and its result is returned; the receiver owns the copy.
  virtual int SendTo(HWND window) {
    T* copy = new T(Self());
    copy->flag = flag;
    return SendCopyTo(window, WM_OSTREL_DELIVER, copy);
  }

  virtual int SendToMainWindow() { return SendTo(Singleton::_hWnd.load()); }

  // The host's handler fills this message in place before this returns.
  virtual void GetData() { Singleton::GetMessageCenter()->GetData(this); }

 protected:
  const T& Self() const { return static_cast<const T&>(*this); }
  T& Self() { return static_cast<T&>(*this); }
};
