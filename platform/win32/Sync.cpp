#include "win32/Sync.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "win32/ThreadAnnotations.h"

using ostrel_platform::MutexLock;

void InitializeCriticalSection(LPCRITICAL_SECTION) {}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->mutex.lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->mutex.try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->mutex.unlock(); }
void DeleteCriticalSection(LPCRITICAL_SECTION) {}

namespace {

// Once in the table, touched only under its mutex (not annotated: an event
// cannot name the table's lock).
struct Event {
  bool manualReset = false;
  bool signaled = false;
};

// One lock and one condition for every event: waits may span several events,
// and the process has few of them.
struct EventTable {
  ostrel_platform::Mutex mutex;
  std::condition_variable changed;  // some event was set
  std::map<uintptr_t, std::shared_ptr<Event>> events GUARDED_BY(mutex);
  uintptr_t next GUARDED_BY(mutex) = 0x1000;
};

EventTable& Table() {
  // Never destroyed: threads may still wait while the process exits.
  static EventTable* table = new EventTable;
  return *table;
}

std::shared_ptr<Event> Find(EventTable& t, HANDLE h) REQUIRES(t.mutex) {
  auto it = t.events.find(reinterpret_cast<uintptr_t>(h));
  return it == t.events.end() ? nullptr : it->second;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
  auto& t = Table();
  auto e = std::make_shared<Event>();
  e->manualReset = manualReset != FALSE;
  e->signaled = initialState != FALSE;
  MutexLock g(t.mutex);
  uintptr_t id = t.next;
  t.next += 4;
  t.events.emplace(id, std::move(e));
  return reinterpret_cast<HANDLE>(id);
}

BOOL SetEvent(HANDLE event) {
  auto& t = Table();
  MutexLock g(t.mutex);
  auto e = Find(t, event);
  if (!e) return FALSE;
  e->signaled = true;
  t.changed.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto& t = Table();
  MutexLock g(t.mutex);
  auto e = Find(t, event);
  if (!e) return FALSE;
  e->signaled = false;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  auto& t = Table();
  MutexLock g(t.mutex);
  return t.events.erase(reinterpret_cast<uintptr_t>(handle)) ? TRUE : FALSE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return WAIT_FAILED;
  auto& t = Table();
  MutexLock lock(t.mutex);
  std::vector<std::shared_ptr<Event>> events;
  events.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto e = Find(t, handles[i]);
    if (!e) return WAIT_FAILED;
    events.push_back(std::move(e));
  }
  // Checks and, when satisfied, consumes automatic events. Returns the result
  // code, or WAIT_TIMEOUT when not satisfied yet.
  auto ready = [&]() -> DWORD {
    if (waitAll) {
      for (auto& e : events)
        if (!e->signaled) return WAIT_TIMEOUT;
      for (auto& e : events)
        if (!e->manualReset) e->signaled = false;
      return WAIT_OBJECT_0;
    }
    for (DWORD i = 0; i < count; ++i) {
      if (events[i]->signaled) {
        if (!events[i]->manualReset) events[i]->signaled = false;
        return WAIT_OBJECT_0 + i;
      }
    }
    return WAIT_TIMEOUT;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    DWORD r = ready();
    if (r != WAIT_TIMEOUT) return r;
    if (milliseconds == INFINITE) {
      lock.Wait(t.changed);
    } else if (!lock.WaitUntil(t.changed, deadline)) {
      return ready();
    }
  }
}
