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

#include <cstddef>
#include <string>
#include <type_traits>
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

// Ends a HandlerSet's list, so every base line of a long list ends with a
// comma. It is no handler: it attaches nothing, DetachAll skips it, and it is
// allowed only last.
struct HandlerListEnd {};

// Marks a HandlerSet, so code that builds objects (Launch::Start) can tell
// one apart and hold a delivery gate around its construction.
struct HandlerSetTag {};

// Several handler bases in one object, attached in the order listed (each
// while it is constructed). The list may end with HandlerListEnd.
//
// Building: where messages may flow on other threads while the object is
// built, build it with Build (or inside a MessageCenter::DeliveryGate): its
// bases attach at once, in order, but none is offered a message before the
// object is whole. Launch::Start does this for a worker that is a handler
// set.
//
// Destruction: the owner calls DetachAll first in its own destructor: it
// detaches the bases in reverse order, waiting for deliveries under way,
// before any base is destroyed, so no message reaches an object whose
// handlers are half torn down. The bases' own detach then finds nothing.
template <class... Handlers>
class HandlerSet : public HandlerSetTag, public Handlers... {
  static constexpr size_t kCount = sizeof...(Handlers);
  static consteval bool SentinelOnlyLast() {
    constexpr bool isEnd[] = {std::is_same_v<Handlers, HandlerListEnd>..., false};
    for (size_t i = 0; i + 1 < kCount; ++i)
      if (isEnd[i]) return false;
    return true;
  }
  static_assert(SentinelOnlyLast(), "HandlerListEnd goes last");
  static_assert(((std::is_base_of_v<IHandler, Handlers> || std::is_same_v<Handlers, HandlerListEnd>) && ...),
                "every other base of a HandlerSet is a handler");

 public:
  // Runs make() (which returns the object made with new) while the calling
  // thread holds a delivery gate, and returns what it returned.
  template <class Make>
  static auto Build(Make&& make) {
    MessageCenter::DeliveryGate gate(*Singleton::GetMessageCenter());
    return make();
  }

 protected:
  HandlerSet() = default;
  ~HandlerSet() = default;

  void DetachAll() {
    IHandler* const all[] = {Base<Handlers>()..., nullptr};
    for (size_t i = kCount; i-- > 0;)
      if (all[i] != nullptr) Singleton::GetMessageCenter()->Detach(all[i]);
  }

 private:
  template <class H>
  IHandler* Base() {
    if constexpr (std::is_same_v<H, HandlerListEnd>)
      return nullptr;
    else
      return static_cast<H*>(this);
  }
};
