// A stand-in for the host's main window. It records every message 1122, 1123
// and 1124 it receives and owns the IMessage copy carried in lParam. Other
// messages are ignored (their lParam is not touched). Thread-safe: records are
// added on the window's thread and read on the test's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "framework/IMessage.h"
#include "win32/ThreadAnnotations.h"
#include "win32/WinTypes.h"

namespace ostrel_test {

constexpr UINT kMsgGroupEnd = WM_USER + 98;     // 1122
constexpr UINT kMsgGroupBegin = WM_USER + 99;   // 1123
constexpr UINT kMsgDeliver = WM_USER + 100;     // 1124

struct WindowRecord {
  UINT msg = 0;
  WPARAM wParam = 0;
  std::unique_ptr<IMessage> message;  // may be null when lParam was 0
};

class RecordingWindow {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  // Creates the window; with makeMain it also becomes Singleton::_hWnd.
  explicit RecordingWindow(bool makeMain = false);
  // Destroys the window (messages still queued are recorded, then freed) and
  // frees every record; resets Singleton::_hWnd when it is this window.
  ~RecordingWindow();
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  void MakeMain();

  // The value the procedure returns for a recorded message (default 1).
  void SetResult(LRESULT result);

  size_t Count() const;
  size_t Count(UINT msg) const;
  std::vector<UINT> Ids() const;

  // Bounded waits; true when the condition holds before the time-out.
  bool WaitForCount(size_t n, std::chrono::milliseconds timeout = kDefaultWait);
  bool WaitForCount(UINT msg, size_t n, std::chrono::milliseconds timeout = kDefaultWait);
  // pred runs under the window's lock on the records so far; it must not
  // call back into this object.
  bool WaitFor(const std::function<bool(const std::vector<WindowRecord>&)>& pred,
               std::chrono::milliseconds timeout = kDefaultWait);
  template <typename T>
  bool WaitForType(size_t n, std::chrono::milliseconds timeout = kDefaultWait) {
    return WaitFor([n](const std::vector<WindowRecord>& r) { return CountIn<T>(r) >= n; },
                   timeout);
  }

  // Inspection. Pointers stay valid until Take, Clear or destruction.
  UINT MessageAt(size_t i) const;
  IMessage* At(size_t i) const;
  template <typename T>
  T* As(size_t i) const {
    return dynamic_cast<T*>(At(i));
  }
  template <typename T>
  size_t CountOf() const {
    ostrel_platform::MutexLock g(mutex_);
    return CountIn<T>(records_);
  }
  // Every recorded message of type T, in arrival order.
  template <typename T>
  std::vector<T*> All() const {
    ostrel_platform::MutexLock g(mutex_);
    std::vector<T*> out;
    for (const auto& r : records_)
      if (auto* p = dynamic_cast<T*>(r.message.get())) out.push_back(p);
    return out;
  }

  // Moves the records out (the caller owns them); Clear frees them.
  std::vector<WindowRecord> Take();
  void Clear();

 private:
  template <typename T>
  static size_t CountIn(const std::vector<WindowRecord>& records) {
    size_t n = 0;
    for (const auto& r : records)
      if (dynamic_cast<T*>(r.message.get())) ++n;
    return n;
  }
  LRESULT Procedure(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable changed_;  // a record was added
  std::vector<WindowRecord> records_ GUARDED_BY(mutex_);
  LRESULT result_ GUARDED_BY(mutex_) = 1;
  HWND hwnd_ = nullptr;
};

}  // namespace ostrel_test
