// A host-side handler on the Send road that keeps a copy of every message of
// type T the message center delivers to it, with bounded waits. Deliveries
// may come from any thread. Attached while it lives.
//
// Header only: it stands on the message templates, which the support
// library does not link.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/BaseHandler.h"
#include "framework/Singleton.h"
#include "win32/ThreadAnnotations.h"

namespace ostrel_test {

template <class T>
class RecordingHandler : public BaseHandler<T> {
 public:
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  // With async, the center hands over heap copies (which this handler then
  // owns) instead of the sender's message.
  explicit RecordingHandler(bool async = false) {
    this->m_bAvailable = true;
    if (async) this->SetAsync(true);
  }
  // Detaches before the records go, waiting for a delivery under way.
  ~RecordingHandler() override { Singleton::GetMessageCenter()->Detach(this); }
  RecordingHandler(const RecordingHandler&) = delete;
  RecordingHandler& operator=(const RecordingHandler&) = delete;

  bool Handle(const T* message) override {
    // An asynchronous handler owns what it is handed; a synchronous one copies.
    std::unique_ptr<const T> kept(this->IsAsync() ? message : new T(*message));
    {
      ostrel_platform::MutexLock g(mutex_);
      records_.push_back(std::move(kept));
    }
    changed_.notify_all();
    return true;
  }

  size_t Count() const {
    ostrel_platform::MutexLock g(mutex_);
    return records_.size();
  }

  // True when at least n messages have arrived before the time-out.
  bool WaitForCount(size_t n, std::chrono::milliseconds timeout = kDefaultWait) {
    ostrel_platform::MutexLock g(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (records_.size() < n)
      if (!g.WaitUntil(changed_, deadline)) return records_.size() >= n;
    return true;
  }

  // A copy of the i-th message received (throws std::out_of_range).
  T At(size_t i) const {
    ostrel_platform::MutexLock g(mutex_);
    return *records_.at(i);
  }

 private:
  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable changed_;  // a record was added
  std::vector<std::unique_ptr<const T>> records_ GUARDED_BY(mutex_);
};

}  // namespace ostrel_test
