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
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <string>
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

  // For tests.
  size_t HandlerCount() const;
  size_t HandlerCount(const std::string& type) const;
  size_t RecordedCount() const;

 private:
  struct Entry;
  template <typename F>
  bool Deliver(const IMessage* m, F&& call);
  std::vector<std::shared_ptr<Entry>> Matching(const std::string& type) const EXCLUDES(mutex_);

  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable idle_;  // an in-flight delivery ended
  std::vector<std::shared_ptr<Entry>> entries_ GUARDED_BY(mutex_);  // attach order
  size_t recorded_ GUARDED_BY(mutex_) = 0;
};
