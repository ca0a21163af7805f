/*
 * Turns window messages into records that a test can wait for and inspect. The procedure takes
 * over the IMessage in lParam, appends a record under mutex_ and signals changed_; the waits sleep
 * on that signal and test their predicate again over the whole list.
 */
#include "support/RecordingWindow.h"

#include "framework/Singleton.h"
#include "win32/Window.h"

namespace ostrel_test {

RecordingWindow::RecordingWindow(bool makeMain) {
  hwnd_ = CreateMessageWindow(
      [this](HWND h, UINT msg, WPARAM w, LPARAM l) { return Procedure(h, msg, w, l); });
  if (makeMain) MakeMain();
}

RecordingWindow::~RecordingWindow() {
  HWND self = hwnd_;
  // Resets the main window only if it is still this one, so a later window that became main stays.
  // A failed exchange overwrites its first argument, hence the copy.
  Singleton::_hWnd.compare_exchange_strong(self, nullptr);
  // Delivers what is still queued to Procedure, so those copies are freed
  // with the records below.
  DestroyWindow(hwnd_);
  // Taken only after DestroyWindow, because the late deliveries run Procedure, which needs this
  // mutex.
  ostrel_platform::MutexLock g(mutex_);
  records_.clear();
}

void RecordingWindow::MakeMain() { Singleton::_hWnd = hwnd_; }

void RecordingWindow::SetResult(LRESULT result) {
  ostrel_platform::MutexLock g(mutex_);
  result_ = result;
}

LRESULT RecordingWindow::Procedure(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Must come before lParam is treated as a pointer: in other messages it may be no IMessage, and
  // the record would delete it.
  if (msg != kMsgGroupEnd && msg != kMsgGroupBegin && msg != kMsgDeliver) return 0;
  WindowRecord r;
  r.msg = msg;
  r.wParam = wParam;
  r.message.reset(reinterpret_cast<IMessage*>(lParam));
  ostrel_platform::MutexLock g(mutex_);
  records_.push_back(std::move(r));
  changed_.notify_all();
  return result_;
}

size_t RecordingWindow::Count() const {
  ostrel_platform::MutexLock g(mutex_);
  return records_.size();
}

size_t RecordingWindow::Count(UINT msg) const {
  ostrel_platform::MutexLock g(mutex_);
  size_t n = 0;
  for (const auto& r : records_) n += r.msg == msg;
  return n;
}

std::vector<UINT> RecordingWindow::Ids() const {
  ostrel_platform::MutexLock g(mutex_);
  std::vector<UINT> ids;
  for (const auto& r : records_) ids.push_back(r.msg);
  return ids;
}

bool RecordingWindow::WaitFor(const std::function<bool(const std::vector<WindowRecord>&)>& pred,
                              std::chrono::milliseconds timeout) {
  ostrel_platform::MutexLock lock(mutex_);
  // Fixed once, so wake-ups for records that do not match cannot stretch the wait.
  const auto deadline = Clock::now() + timeout;
  while (!pred(records_))
    if (!lock.WaitUntil(changed_, deadline)) return pred(records_);
  return true;
}

bool RecordingWindow::WaitForCount(size_t n, std::chrono::milliseconds timeout) {
  return WaitFor([n](const std::vector<WindowRecord>& r) { return r.size() >= n; }, timeout);
}

bool RecordingWindow::WaitForCount(UINT msg, size_t n, std::chrono::milliseconds timeout) {
  return WaitFor(
      [msg, n](const std::vector<WindowRecord>& r) {
        size_t k = 0;
        for (const auto& x : r) k += x.msg == msg;
        return k >= n;
      },
      timeout);
}

UINT RecordingWindow::MessageAt(size_t i) const {
  ostrel_platform::MutexLock g(mutex_);
  return i < records_.size() ? records_[i].msg : 0;
}

// Null means either no such record or one whose lParam was 0; MessageAt returns 0 only for the
// first case.
IMessage* RecordingWindow::At(size_t i) const {
  ostrel_platform::MutexLock g(mutex_);
  return i < records_.size() ? records_[i].message.get() : nullptr;
}

std::vector<WindowRecord> RecordingWindow::Take() {
  ostrel_platform::MutexLock g(mutex_);
  std::vector<WindowRecord> out;
  out.swap(records_);
  return out;
}

void RecordingWindow::Clear() {
  std::vector<WindowRecord> old = Take();  // freed outside the lock
}

}  // namespace ostrel_test
