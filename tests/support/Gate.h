// A one-way latch for thread tests: one side opens it, the others wait for
// it with a bounded wait, so a lost wake-up fails the test instead of
// hanging it. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>

#include "win32/ThreadAnnotations.h"

namespace ostrel_test {

class Gate {
 public:
  void Open() {
    ostrel_platform::MutexLock g(m_);
    open_ = true;
    cv_.notify_all();
  }
  // True when the gate was (or became) open within the wait.
  bool Wait(std::chrono::milliseconds t = std::chrono::seconds(5)) {
    ostrel_platform::MutexLock l(m_);
    const auto deadline = std::chrono::steady_clock::now() + t;
    while (!open_)
      if (!l.WaitUntil(cv_, deadline)) break;
    return open_;
  }

 private:
  ostrel_platform::Mutex m_;
  std::condition_variable cv_;
  bool open_ GUARDED_BY(m_) = false;
};

}  // namespace ostrel_test
