#include "win32/Window.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <system_error>
#include <thread>

#include "win32/ThreadAnnotations.h"

namespace {

using ostrel_platform::MutexLock;

// Once queued, touched only under the mutex of the window it was sent to (not
// annotated: the state cannot name that lock).
struct SendState {
  bool done = false;
  LRESULT result = 0;
};

struct Item {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<SendState> send;  // null for a posted message
};

struct WindowImpl {
  HWND hwnd = nullptr;
  WindowProcedure proc;  // called only on the window's thread
  std::thread thread;    // touched only by CreateMessageWindow and the one DestroyWindow

  ostrel_platform::Mutex mutex;
  std::condition_variable queued;  // an item arrived or the queue closed
  std::condition_variable sent;    // a sent item was handled
  std::deque<Item> queue GUARDED_BY(mutex);
  bool closed GUARDED_BY(mutex) = false;
};

struct WindowTable {
  ostrel_platform::Mutex mutex;
  std::map<uintptr_t, std::shared_ptr<WindowImpl>> windows GUARDED_BY(mutex);
  uintptr_t next GUARDED_BY(mutex) = 0x10000;
};

WindowTable& Table() {
  // Never destroyed: a window's thread may still run while the process exits.
  static WindowTable* table = new WindowTable;
  return *table;
}

// The window whose loop runs on this thread, if any.
thread_local WindowImpl* tCurrent = nullptr;

std::shared_ptr<WindowImpl> Find(HWND hWnd) {
  auto& t = Table();
  MutexLock g(t.mutex);
  auto it = t.windows.find(reinterpret_cast<uintptr_t>(hWnd));
  return it == t.windows.end() ? nullptr : it->second;
}

LRESULT Call(WindowImpl& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    return w.proc(w.hwnd, msg, wParam, lParam);
  } catch (...) {
    // A procedure that throws must not take the loop (and the process) down.
    return 0;
  }
}

void Loop(std::shared_ptr<WindowImpl> w) {
  tCurrent = w.get();
  for (;;) {
    Item item;
    {
      MutexLock lock(w->mutex);
      while (w->queue.empty() && !w->closed) lock.Wait(w->queued);
      if (w->queue.empty()) break;  // closed and drained
      item = std::move(w->queue.front());
      w->queue.pop_front();
    }
    LRESULT r = Call(*w, item.msg, item.wParam, item.lParam);
    if (item.send) {
      MutexLock lock(w->mutex);
      item.send->result = r;
      item.send->done = true;
      w->sent.notify_all();
    }
  }
  Call(*w, WM_DESTROY, 0, 0);
  tCurrent = nullptr;
}

}  // namespace

HWND CreateMessageWindow(WindowProcedure proc) {
  if (!proc) return nullptr;
  auto w = std::make_shared<WindowImpl>();
  w->proc = std::move(proc);
  auto& t = Table();
  MutexLock g(t.mutex);
  w->hwnd = reinterpret_cast<HWND>(t.next);
  try {
    w->thread = std::thread(Loop, w);
  } catch (const std::system_error&) {
    return nullptr;
  }
  t.windows.emplace(t.next, w);
  t.next += 16;
  return w->hwnd;
}

BOOL DestroyWindow(HWND hWnd) {
  std::shared_ptr<WindowImpl> w;
  {
    auto& t = Table();
    MutexLock g(t.mutex);
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(hWnd));
    if (it == t.windows.end()) return FALSE;
    w = std::move(it->second);
    t.windows.erase(it);
  }
  {
    MutexLock g(w->mutex);
    w->closed = true;
    w->queued.notify_all();
  }
  if (tCurrent == w.get()) {
    // From the window's own procedure: the loop drains and ends after it returns.
    w->thread.detach();
  } else {
    w->thread.join();
  }
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  MutexLock g(w->mutex);
  if (w->closed) return FALSE;
  w->queue.push_back(Item{msg, wParam, lParam, nullptr});
  w->queued.notify_one();
  return TRUE;
}

BOOL SendMessageDelivered(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  LRESULT r = 0;
  if (tCurrent == w.get()) {
    r = Call(*w, msg, wParam, lParam);
  } else {
    auto state = std::make_shared<SendState>();
    MutexLock lock(w->mutex);
    if (w->closed) return FALSE;
    w->queue.push_back(Item{msg, wParam, lParam, state});
    w->queued.notify_one();
    // Every item queued before the close is still handled, so this wait
    // ends, and it ends only once the procedure has run.
    while (!state->done) lock.Wait(w->sent);
    r = state->result;
  }
  if (result != nullptr) *result = r;
  return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  SendMessageDelivered(hWnd, msg, wParam, lParam, &r);
  return r;
}
