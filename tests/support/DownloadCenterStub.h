// The host's download centre as a test sees it: answers the module's
// RequestIsPadMsg (an iPad flag per device) and RequestAddDownloadTaskMsg
// (scripted centre results, one per call in order) in place, and records
// a copy of every query. Attached while it lives.
//
// The answers run on the asking worker's thread; everything here is behind
// one lock, so tests may script and read while workers ask.
//
// Header only, like ModuleHost.h: it stands on the message templates.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "install/DownloadCenterMsg.h"
#include "support/HostAnswer.h"
#include "win32/ThreadAnnotations.h"

namespace ostrel_test {

class DownloadCenterStub {
 public:
  // What the centre writes into one task request.
  struct Result {
    int32_t centerResult = 0;
    int32_t centerTaskId = 0;
    std::wstring centerText;
  };

  DownloadCenterStub() = default;
  DownloadCenterStub(const DownloadCenterStub&) = delete;
  DownloadCenterStub& operator=(const DownloadCenterStub&) = delete;

  // Devices not named here are no iPad.
  void SetPad(const std::wstring& deviceId, bool isPad) {
    ostrel_platform::MutexLock g(mutex_);
    pads_[deviceId] = isPad;
  }

  // Results for the next task requests, in order; once they run out each
  // request gets `fallback`.
  void Script(const std::vector<Result>& results, const Result& fallback) {
    ostrel_platform::MutexLock g(mutex_);
    script_.assign(results.begin(), results.end());
    fallback_ = fallback;
  }
  void Script(const std::vector<Result>& results) { Script(results, Result()); }

  // Copies of the requests as the module sent them (before the centre's
  // result was written), in arrival order.
  std::vector<RequestAddDownloadTaskMsg> Tasks() const {
    ostrel_platform::MutexLock g(mutex_);
    return tasks_;
  }
  std::vector<std::wstring> PadQueries() const {
    ostrel_platform::MutexLock g(mutex_);
    return padQueries_;
  }
  size_t TaskCount() const {
    ostrel_platform::MutexLock g(mutex_);
    return tasks_.size();
  }

  // Bounded wait until at least n task requests have arrived.
  bool WaitForTasks(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    ostrel_platform::MutexLock g(mutex_);
    while (tasks_.size() < n) {
      if (!g.WaitUntil(changed_, until)) return tasks_.size() >= n;
    }
    return true;
  }

 private:
  void AnswerPad(RequestIsPadMsg& m) {
    ostrel_platform::MutexLock g(mutex_);
    padQueries_.push_back(m.deviceId);
    auto it = pads_.find(m.deviceId);
    m.isPad = it != pads_.end() && it->second;
  }

  void AnswerTask(RequestAddDownloadTaskMsg& m) {
    ostrel_platform::MutexLock g(mutex_);
    tasks_.push_back(m);
    Result r = fallback_;
    if (!script_.empty()) {
      r = script_.front();
      script_.pop_front();
    }
    m.centerResult = r.centerResult;
    m.centerTaskId = r.centerTaskId;
    m.centerText = r.centerText;
    changed_.notify_all();
  }

  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable changed_;
  std::map<std::wstring, bool> pads_ GUARDED_BY(mutex_);
  std::deque<Result> script_ GUARDED_BY(mutex_);
  Result fallback_ GUARDED_BY(mutex_);
  std::vector<RequestAddDownloadTaskMsg> tasks_ GUARDED_BY(mutex_);
  std::vector<std::wstring> padQueries_ GUARDED_BY(mutex_);

  // Declared last: they detach first, before the state they answer from goes.
  HostAnswer<RequestIsPadMsg> pad_{[this](RequestIsPadMsg& m) { AnswerPad(m); }};
  HostAnswer<RequestAddDownloadTaskMsg> add_{
      [this](RequestAddDownloadTaskMsg& m) { AnswerTask(m); }};
};

}  // namespace ostrel_test
