// Worker of the AppSync add-on: reuses the zip for a firmware and model when
// the navigation host's headers show it is current, downloads it directly
// otherwise, and when that fails hands the download to the host's download
// centre and waits for the centre's notice. Then unpacks it and delivers the
// package files it holds (ResponseDownloadAppsync, once, through the message
// center).
//
// The worker is also the handler of the centre's removal, completion and
// error notices (attached in that order), from its construction until the
// last step of Action, so it is built under the message center's delivery
// gate (Launch::Start) and no notice reaches it half-made. Notices come on
// the centre's thread (or inside the worker's own GetData call): they only
// read the wait state and signal the event, under mutex_.
//
// Wake-up rule: the handlers record the task ids that arrive from just
// before the centre request until pendingTaskId_ is set, under the same
// lock; an id already seen ends the wait at once. The wait also ends on a
// stop request and after AppsyncCenterWaitMs() (one line is logged; the
// worker goes on from what is on disk and answers).
//
// Files: the zip path's PathLock is held from the currency check through
// the direct download, and over unpacking and listing; never over the
// centre wait. The zip on disk is kept until a download replaced it; a
// replaced package is unpacked into an emptied folder, and an archive
// announcing more than "AddOn.MaxUnpackBytes" (256 MiB) is not unpacked.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/BaseHandler.h"
#include "framework/BaseThread.h"
#include "install/AppsyncMsg.h"
#include "install/DownloadCenterMsg.h"
#include "win32/ThreadAnnotations.h"
#include "win32/WinTypes.h"

// Navigation host + the filled template + "&lan=" + language.
std::wstring BuildAppsyncUrl(const std::wstring& language, const std::wstring& fwVersion,
                             const std::wstring& model);

// The centre wait's limit: "AppSync.CenterWaitMs", default 30 minutes; a
// value of 0 or below takes the default, a larger one than a wait can hold
// is cut below INFINITE, so the wait always ends.
DWORD AppsyncCenterWaitMs();

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class LoadAppsyncThread
    : public BaseThread,
      public HandlerSet<BaseHandler<ResponseDownloadRemovedMsg>,
                        BaseHandler<ResponseDownloadCompleteMsg>,
                        BaseHandler<ResponseDownloadErrorMsg>> {
 public:
  LoadAppsyncThread(const std::string& name, int32_t taskId, const RequestDownloadAppsync& request);
  // Detaches (finding nothing after Action) before the event is closed, so a
  // late notice never meets a closed handle.
  ~LoadAppsyncThread() override;

  int Action() override;

  // Notices: a matching downloadTaskId signals the wait. Always true.
  bool Handle(const ResponseDownloadRemovedMsg* notice) override;
  bool Handle(const ResponseDownloadCompleteMsg* notice) override;
  bool Handle(const ResponseDownloadErrorMsg* notice) override;

  // True when the zip must be fetched: none on disk, the address's headers
  // are not of a 2xx answer (or not reached), or they match it by neither
  // Content-MD5 nor Content-Length.
  static bool NeedDownloadAppsync(const std::wstring& url, const std::wstring& zipPath);

 private:
  void RequestDownloadCenterTask(const std::wstring& url, const std::wstring& folder,
                                 const std::wstring& zipName);
  // keptMd5: the digest of the zip that was on disk when a download was
  // tried (empty: none), unset when none was tried.
  void FinishAppsync(const std::wstring& zipPath, const std::wstring& unpackFolder,
                     const std::optional<std::string>& keptMd5);
  void SendAnswer(const std::vector<std::wstring>& debPaths);
  void Notice(int32_t downloadTaskId);

  const RequestDownloadAppsync request_;
  bool answered_ = false;  // worker thread only
  ostrel_platform::Mutex mutex_;
  HANDLE waitEvent_ GUARDED_BY(mutex_) = nullptr;
  int32_t pendingTaskId_ GUARDED_BY(mutex_) = 0;
  bool recording_ GUARDED_BY(mutex_) = false;    // ids are collected into seen_
  std::set<int32_t> seen_ GUARDED_BY(mutex_);
};

#pragma GCC diagnostic pop
