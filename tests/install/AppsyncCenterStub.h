// The host's download centre for RequestDownloadMsg: answers each request in
// place from a script, then sends the scripted notice through the message
// center, from inside the GetData call or from a thread of its own,
// optionally placing the downloaded zip first. Attached while it lives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "common/CFileOperation.h"
#include "install/AppsyncMsg.h"
#include "support/HostAnswer.h"
#include "win32/ThreadAnnotations.h"

namespace ostrel_test {

class DownloadCenterStub {
 public:
  enum class Notice { None, Complete, Error, Removed };
  enum class From { OwnThread, InsideGetData };

  // One answer of the centre and what follows it.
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

  // Answers for the next requests, in order; then each gets `fallback`.
  void ScriptDownloads(const std::vector<Download>& script, const Download& fallback = Refuses()) {
    ostrel_platform::MutexLock g(mutex_);
    downloadScript_.assign(script.begin(), script.end());
    downloadFallback_ = fallback;
  }

  // Copies of the requests as the module sent them, in arrival order.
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
  std::deque<Download> downloadScript_ GUARDED_BY(mutex_);
  Download downloadFallback_ GUARDED_BY(mutex_) = Refuses();
  std::vector<RequestDownloadMsg> downloads_ GUARDED_BY(mutex_);
  size_t noticesSent_ GUARDED_BY(mutex_) = 0;
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);

  // Declared last: it detaches first, before the state it answers from goes.
  HostAnswer<RequestDownloadMsg> download_{[this](RequestDownloadMsg& m) { AnswerDownload(m); }};
};

}  // namespace ostrel_test
