// The host's download centre as a test sees it: answers the module's
// RequestIsPadMsg (an iPad flag per device), RequestAddDownloadTaskMsg
// (scripted centre results, one per call in order) and RequestDownloadMsg
// (scripted answers, each optionally followed by a notice of the centre sent
// through the message center, from inside the GetData call or from a thread
// of the stub's own, with the downloaded zip placed first) in place, and
// records a copy of every query. Attached while it lives.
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
#include <thread>
#include <vector>

#include "common/CFileOperation.h"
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

  // The centre's notice that may follow an answer, and the thread it is
  // sent from.
  enum class Notice { None, Complete, Error, Removed };
  enum class From { OwnThread, InsideGetData };

  // What the centre writes into one RequestDownloadMsg, and what follows.
  struct Download {
    bool success = false;
    int32_t errorCode = 0;
    int32_t downloadTaskId = 0;
    int32_t presentTaskId = 0;
    Notice notice = Notice::None;
    int32_t noticeId = 0;
    From from = From::OwnThread;
    bool placeZip = false;  // write zip at folder + fileName + ".zip" before the notice
    std::string zip;
  };

  static Download Accepts(int32_t id) {
    Download d;
    d.success = true;
    d.downloadTaskId = id;
    return d;
  }
  static Download Present(int32_t presentId) {
    Download d;
    d.errorCode = kDownloadAlreadyPresent;
    d.presentTaskId = presentId;
    return d;
  }
  static Download Refuses(int32_t code = 1) {
    Download d;
    d.errorCode = code;
    return d;
  }

  DownloadCenterStub() = default;
  // Stops answering first, then joins its notice threads.
  ~DownloadCenterStub() {
    Singleton::GetMessageCenter()->Detach(&download_);
    std::vector<std::thread> threads;
    {
      ostrel_platform::MutexLock g(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
  }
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

  // Answers for the next RequestDownloadMsg, in order; once they run out
  // each gets `fallback` (a refusal unless given).
  void ScriptDownloads(const std::vector<Download>& script, const Download& fallback = Refuses()) {
    ostrel_platform::MutexLock g(mutex_);
    downloadScript_.assign(script.begin(), script.end());
    downloadFallback_ = fallback;
  }

  // Copies of the RequestDownloadMsg as the module sent them, in arrival
  // order.
  std::vector<RequestDownloadMsg> Downloads() const {
    ostrel_platform::MutexLock g(mutex_);
    return downloads_;
  }
  bool WaitForDownloads(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    ostrel_platform::MutexLock g(mutex_);
    while (downloads_.size() < n)
      if (!g.WaitUntil(changed_, until)) return downloads_.size() >= n;
    return true;
  }
  // Bounded wait until n scripted notices have been sent (delivered).
  bool WaitForNotices(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    ostrel_platform::MutexLock g(mutex_);
    while (noticesSent_ < n)
      if (!g.WaitUntil(changed_, until)) return noticesSent_ >= n;
    return true;
  }

  // Sends one notice through the message center on the calling thread.
  static void Notify(Notice kind, int32_t id) {
    switch (kind) {
      case Notice::Complete: {
        ResponseDownloadCompleteMsg m;
        m.downloadTaskId = id;
        m.Send();
        break;
      }
      case Notice::Error: {
        ResponseDownloadErrorMsg m;
        m.downloadTaskId = id;
        m.Send();
        break;
      }
      case Notice::Removed: {
        ResponseDownloadRemovedMsg m;
        m.downloadTaskId = id;
        m.Send();
        break;
      }
      case Notice::None:
        break;
    }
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

  void AnswerDownload(RequestDownloadMsg& m) {
    Download d;
    {
      ostrel_platform::MutexLock g(mutex_);
      downloads_.push_back(m);
      d = downloadFallback_;
      if (!downloadScript_.empty()) {
        d = downloadScript_.front();
        downloadScript_.pop_front();
      }
      changed_.notify_all();
    }
    m.success = d.success;
    m.errorCode = d.errorCode;
    m.downloadTaskId = d.downloadTaskId;
    m.presentTaskId = d.presentTaskId;
    if (d.notice == Notice::None) return;
    const std::wstring zipPath = m.folder + m.fileName + L".zip";
    if (d.from == From::InsideGetData) {
      Finish(d, zipPath);
      return;
    }
    ostrel_platform::MutexLock g(mutex_);
    threads_.emplace_back([this, d, zipPath] { Finish(d, zipPath); });
  }

  void Finish(const Download& d, const std::wstring& zipPath) {
    if (d.placeZip) CFileOperation::WriteBinFile(zipPath, d.zip);
    Notify(d.notice, d.noticeId);
    ostrel_platform::MutexLock g(mutex_);
    ++noticesSent_;
    changed_.notify_all();
  }

  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable changed_;
  std::map<std::wstring, bool> pads_ GUARDED_BY(mutex_);
  std::deque<Result> script_ GUARDED_BY(mutex_);
  Result fallback_ GUARDED_BY(mutex_);
  std::vector<RequestAddDownloadTaskMsg> tasks_ GUARDED_BY(mutex_);
  std::vector<std::wstring> padQueries_ GUARDED_BY(mutex_);
  std::deque<Download> downloadScript_ GUARDED_BY(mutex_);
  Download downloadFallback_ GUARDED_BY(mutex_) = Refuses();
  std::vector<RequestDownloadMsg> downloads_ GUARDED_BY(mutex_);
  size_t noticesSent_ GUARDED_BY(mutex_) = 0;
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);

  // Declared last: they detach first, before the state they answer from goes.
  HostAnswer<RequestIsPadMsg> pad_{[this](RequestIsPadMsg& m) { AnswerPad(m); }};
  HostAnswer<RequestAddDownloadTaskMsg> add_{
      [this](RequestAddDownloadTaskMsg& m) { AnswerTask(m); }};
  HostAnswer<RequestDownloadMsg> download_{[this](RequestDownloadMsg& m) { AnswerDownload(m); }};
};

}  // namespace ostrel_test
