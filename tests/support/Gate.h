// A one-way latch for thread tests: one side opens it, the others wait for
// it with a bounded wait, so a lost wake-up fails the test instead of
// hanging it. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ostrel_test {

class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> g(m_);
    open_ = true;
    cv_.notify_all();
  }
  // True when the gate was (or became) open within the wait.
  bool Wait(std::chrono::milliseconds t = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, t, [&] { return open_; });
  }

 private:
  std::mutex m_;  // guards open_
  std::condition_variable cv_;
  bool open_ = false;
};

}  // namespace ostrel_test
