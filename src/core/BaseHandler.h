// Handlers of one message type on the two roads of the message center.
//
// BaseHandler<T> takes T on the Send road (Handle(const T*)); BaseGetData<T>
// takes it on the GetData road (Handle(T*)), where the caller waits and reads
// the answer from the message it passed. Each base attaches itself to the
// message center while it is constructed and detaches while it is destroyed,
// so an object with several handler bases attaches them in declaration order
// and detaches them in reverse.
//
// A message handed to Handle is borrowed: it belongs to the caller (or, for an
// asynchronous handler on the Send road, to the handler; see
// BaseMessage<T>::Dispatch). Handlers copy what they need before returning.
#pragma once

#include <string>
#include <typeinfo>

#include "framework/IHandler.h"
#include "framework/Singleton.h"
#include "framework/MessageCenter.h"

template <class T>
class BaseHandler : public IHandler {
 public:
  BaseHandler() { Singleton::GetMessageCenter()->Attach(this); }

  // A copy is not attached (the source is); it still detaches when destroyed,
  // which the message center ignores for a handler it does not hold. When the
  // copy is the most-derived object, it takes the source's availability flag.
  BaseHandler(const BaseHandler& other) : IAvailable(other), IHandler(other) {}

  BaseHandler& operator=(const BaseHandler& other) {
    m_bAvailable = other.m_bAvailable;
    return *this;
  }

  // The message center offers a message to the handlers whose type equals
  // typeid(message).name(), so this must stay typeid(T).name().
  std::string GetType() override { return typeid(T).name(); }

  ~BaseHandler() override { Singleton::GetMessageCenter()->Detach(this); }

  virtual bool Handle(const T* message) = 0;
  virtual void Begin(const T*) {}
  virtual void End(const T*) {}
};

template <class T>
class BaseGetData : public BaseHandler<T> {
 public:
  // Runs inside the caller's GetData call; may fill the message in place.
  virtual bool Handle(T* message) = 0;

 private:
  // A GetData kind sent with Send is accepted and nothing happens.
  bool Handle(const T*) override { return true; }
};

// Several handler bases in one object, attached in the order listed (each
// while it is constructed). The owner calls DetachAll first in its own
// destructor: it detaches them in reverse order, waiting for deliveries under
// way, before any base is destroyed, so no message reaches an object whose
// handlers are half torn down. The bases' own detach then finds nothing.
template <class... Handlers>
class HandlerSet : public Handlers... {
 protected:
  HandlerSet() = default;
  ~HandlerSet() = default;

  void DetachAll() {
    if constexpr (sizeof...(Handlers) > 0) {
      IHandler* const all[] = {static_cast<Handlers*>(this)...};
      for (size_t i = sizeof...(Handlers); i-- > 0;) Singleton::GetMessageCenter()->Detach(all[i]);
    }
  }
};
