/*
 * Delivers messages to attached handlers chosen by the message's type name. Deliver takes a
 * snapshot of matching entries and calls the handlers without holding the lock, so a handler may
 * itself send, attach or detach. Marks on each entry let Detach wait for calls running on other
 * threads. Gates hide handlers attached by the gate's thread until that gate is released.
 */
#include "framework/MessageCenter.h"

#include <algorithm>
#include <thread>
#include <typeinfo>

using ostrel_platform::MutexLock;

// Shared between the list and delivery snapshots, so an entry outlives its removal while a
// delivery still uses it.
struct MessageCenter::Entry {
  IHandler* handler = nullptr;
  std::string type;
  // Both guarded by MessageCenter::mutex_ (not annotated: an entry cannot
  // name the lock of the center that holds it).
  bool detached = false;
  uint64_t gate = 0;  // the gate it waits behind; 0 once offered
  std::vector<std::thread::id> active;  // one element per delivery under way
};

MessageCenter::MessageCenter() = default;
MessageCenter::~MessageCenter() = default;

void MessageCenter::Attach(IHandler* handler) {
  if (!handler) return;
  // The handler's own code runs outside the lock.
  std::string type = handler->GetType();
  MutexLock g(mutex_);
  for (const auto& e : entries_)
    if (e->handler == handler) return;
  auto e = std::make_shared<Entry>();
  e->handler = handler;
  e->type = std::move(type);
  const auto self = std::this_thread::get_id();
  // Searched from the newest: a thread holding gates 3 and 5 attaches behind 5. Gates of other
  // threads do not matter.
  for (auto it = gates_.rbegin(); it != gates_.rend(); ++it) {
    if (it->first == self) {
      e->gate = it->second;
      break;
    }
  }
  entries_.push_back(std::move(e));
}

void MessageCenter::Detach(IHandler* handler) {
  MutexLock lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return e->handler == handler; });
  if (it == entries_.end()) return;
  std::shared_ptr<Entry> e = *it;
  entries_.erase(it);
  // Snapshots may still contain the entry; this flag makes them skip it.
  e->detached = true;
  const auto self = std::this_thread::get_id();
  // Calls on this thread are left out, since a handler that detaches itself while being called
  // would otherwise wait for its own return.
  auto othersActive = [&] {
    return !std::all_of(e->active.begin(), e->active.end(),
                        [&](std::thread::id id) { return id == self; });
  };
  while (othersActive()) lock.Wait(idle_);
}

uint64_t MessageCenter::HoldDelivery() {
  MutexLock g(mutex_);
  const uint64_t id = nextGate_++;
  gates_.emplace_back(std::this_thread::get_id(), id);
  return id;
}

void MessageCenter::ReleaseDelivery(uint64_t gate) {
  MutexLock g(mutex_);
  gates_.erase(std::remove_if(gates_.begin(), gates_.end(),
                              [gate](const auto& held) { return held.second == gate; }),
               gates_.end());
  // Entries behind another gate stay hidden; those freed here are offered from the next snapshot
  // on.
  for (const auto& e : entries_)
    if (e->gate == gate) e->gate = 0;
}

std::vector<std::shared_ptr<MessageCenter::Entry>> MessageCenter::Matching(
    const std::string& type, bool offeredOnly) const {
  std::vector<std::shared_ptr<Entry>> out;
  MutexLock g(mutex_);
  for (const auto& e : entries_)
    if (e->type == type && !(offeredOnly && e->gate != 0)) out.push_back(e);
  return out;
}

template <typename F>
bool MessageCenter::Deliver(const IMessage* m, F&& call) {
  if (!m) return false;
  // typeid gives the object's dynamic type and the match is exact, so a handler for a base type
  // does not receive derived messages.
  const std::string type = typeid(*m).name();
  bool any = false;
  for (const auto& e : Matching(type, true)) {
    const auto self = std::this_thread::get_id();
    {
      // The check and the mark share one lock hold: either Detach sees the mark and waits, or this
      // loop sees detached and skips the handler.
      MutexLock g(mutex_);
      if (e->detached) continue;  // detached since the snapshot
      e->active.push_back(self);
    }
    // Ends the delivery mark also when the handler throws.
    struct Unmark {
      MessageCenter* center;
      Entry* entry;
      std::thread::id id;
      ~Unmark() {
        MutexLock g(center->mutex_);
        auto& a = entry->active;
        // Removes one mark only, because a nested delivery to the same handler on this thread has
        // added its own.
        a.erase(std::find(a.begin(), a.end(), id));
        center->idle_.notify_all();
      }
    } unmark{this, e.get(), self};
    // Runs unlocked, and a true result does not stop the loop: the remaining handlers are called
    // too.
    if (call(e->handler)) any = true;
  }
  return any;
}

bool MessageCenter::Send(const IMessage* m) {
  return Deliver(m, [m](IHandler* h) { return const_cast<IMessage*>(m)->Dispatch(h); });
}

bool MessageCenter::GetData(IMessage* m) {
  return Deliver(m, [m](IHandler* h) { return m->DispatchGetData(h); });
}

void MessageCenter::RecordHandle(IHandler*, const IMessage*) {
  MutexLock g(mutex_);
  ++recorded_;
}

void MessageCenter::GroupMsgHandler(IMessage* m, IHandler**& handlers, unsigned& count) {
  handlers = nullptr;
  count = 0;
  if (!m) return;
  auto list = Matching(typeid(*m).name(), true);
  if (list.empty()) return;
  // The array passes to the caller, who frees it with delete[]; with no match it stays null and
  // count 0. No delivery marks are set, so Detach does not wait for users of these pointers.
  handlers = new IHandler*[list.size()];
  for (const auto& e : list) handlers[count++] = e->handler;
}

size_t MessageCenter::HandlerCount() const {
  MutexLock g(mutex_);
  return entries_.size();
}

std::vector<std::string> MessageCenter::HandlerTypes() const {
  MutexLock g(mutex_);
  std::vector<std::string> types;
  types.reserve(entries_.size());
  for (const auto& e : entries_) types.push_back(e->type);
  return types;
}

size_t MessageCenter::HandlerCount(const std::string& type) const {
  // Counts handlers still behind a gate as well.
  return Matching(type, false).size();
}

size_t MessageCenter::RecordedCount() const {
  MutexLock g(mutex_);
  return recorded_;
}
