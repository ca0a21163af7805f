// Delivers messages to the handlers attached for their type.
//
// Matching: a handler takes a message m when its GetType() (read at Attach)
// equals typeid(*m).name(). Handlers are offered a message in attach order.
// Thread-safe. No lock is held while a handler runs, so a handler may attach,
// detach or send from inside a delivery. Detach waits until deliveries to that
// handler that other threads have under way are over (a Detach from inside a
// delivery to that very handler does not wait for itself), and no delivery
// to it starts afterwards; so a handler may detach in its destructor.
// NotifyBegin/NotifyEnd are not called by the center.
//
// Delivery gate: a handler attached by a thread while that thread holds a
// gate is attached at once (in attach order, counted by HandlerCount) but is
// offered no message, and is not listed by GroupMsgHandler, until that gate is
// released. An object with several handler bases is built under a gate when
// messages may flow on other threads, so none of its bases is reached before
// its constructor has finished. Gates of one thread nest; a handler belongs to
// the innermost gate its thread held when it attached.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/IHandler.h"
#include "framework/IMessage.h"
#include "win32/ThreadAnnotations.h"

class MessageCenter {
 public:
  MessageCenter();
  ~MessageCenter();
  MessageCenter(const MessageCenter&) = delete;
  MessageCenter& operator=(const MessageCenter&) = delete;

  // A handler already attached is not attached twice; null is ignored.
  void Attach(IHandler* handler);
  void Detach(IHandler* handler);

  // Calls m->Dispatch(h) for each matching handler; true when any returned true.
  bool Send(const IMessage* m);
  // Calls m->DispatchGetData(h) for each matching handler; true when any did.
  bool GetData(IMessage* m);

  // Counts the deliveries that message templates report.
  void RecordHandle(IHandler* handler, const IMessage* m);

  // handlers = new IHandler*[count] (the caller frees it with delete[]) with
  // the matching handlers in attach order; count 0 gives nullptr. Whatever
  // handlers pointed to before is not freed here.
  void GroupMsgHandler(IMessage* m, IHandler**& handlers, unsigned& count);

  // Holds a delivery gate on the calling thread until destroyed (on any
  // thread). Not copyable.
  class DeliveryGate {
   public:
    explicit DeliveryGate(MessageCenter& center) : center_(center), id_(center.HoldDelivery()) {}
    ~DeliveryGate() { center_.ReleaseDelivery(id_); }
    DeliveryGate(const DeliveryGate&) = delete;
    DeliveryGate& operator=(const DeliveryGate&) = delete;

   private:
    MessageCenter& center_;
    const uint64_t id_;
  };

  // The raw form of DeliveryGate: every Hold is matched by one Release.
  uint64_t HoldDelivery();
  void ReleaseDelivery(uint64_t gate);

  // For tests; both count handlers held behind a gate too.
  size_t HandlerCount() const;
  size_t HandlerCount(const std::string& type) const;
  // The attached handlers' types (GetType), in attach order.
  std::vector<std::string> HandlerTypes() const;
  size_t RecordedCount() const;

 private:
  struct Entry;
  template <typename F>
  bool Deliver(const IMessage* m, F&& call);
  // Attached entries of that type; offeredOnly leaves out those behind a gate.
  std::vector<std::shared_ptr<Entry>> Matching(const std::string& type, bool offeredOnly) const
      EXCLUDES(mutex_);

  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable idle_;  // an in-flight delivery ended
  std::vector<std::shared_ptr<Entry>> entries_ GUARDED_BY(mutex_);  // attach order
  size_t recorded_ GUARDED_BY(mutex_) = 0;
  // Gates held now, in the order taken: (thread, gate id).
  std::vector<std::pair<std::thread::id, uint64_t>> gates_ GUARDED_BY(mutex_);
  uint64_t nextGate_ GUARDED_BY(mutex_) = 1;
};
