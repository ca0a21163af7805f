#include "install/LoadAppsyncThread.h"

#include <optional>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/ResponseHead.h"
#include "common/SafeFileName.h"
#include "common/VxZlib.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "install/AddOnUnpack.h"
#include "install/PathLock.h"
#include "web/UrlTemplate.h"
#include "win32/Settings.h"
#include "win32/Sync.h"

namespace {

constexpr wchar_t kAppsyncPath[] = L"/download.aspx?id=appsync&fwversion=%s&Model=%s";

bool HeaderMatches(const HeaderMap& headers, const char* name, const std::wstring& local) {
  const auto it = headers.find(name);
  if (it == headers.end() || it->second.empty()) return false;
  return CStrOperation::CompareUnCase(CCodeOperation::StringToWstring(it->second), local) == 0;
}

}  // namespace

DWORD AppsyncCenterWaitMs() {
  constexpr long long kDefault = 1800000;
  constexpr long long kLongest = 0xFFFFFFFELL;  // INFINITE is one more
  const long long ms = ostrel_platform::GetSettingInt(L"AppSync.CenterWaitMs", kDefault);
  if (ms <= 0) return static_cast<DWORD>(kDefault);
  return static_cast<DWORD>(ms < kLongest ? ms : kLongest);
}

std::wstring BuildAppsyncUrl(const std::wstring& language, const std::wstring& fwVersion,
                             const std::wstring& model) {
  return FormatWebUrl(WebHostKind::Navigation, HostFamilyForLanguage(language), kAppsyncPath,
                      {fwVersion, model}, {{L"lan", language}});
}

LoadAppsyncThread::LoadAppsyncThread(const std::string& name, int32_t taskId,
                                     const RequestDownloadAppsync& request)
    : BaseThread(name), request_(request) {
  this->taskId = taskId;
  flag = true;
  m_bAvailable = true;
}

LoadAppsyncThread::~LoadAppsyncThread() {
  DetachAll();  // finds nothing after Action; waits for a notice under way otherwise
  ostrel_platform::MutexLock lock(mutex_);
  if (waitEvent_ != nullptr) CloseHandle(waitEvent_);
  waitEvent_ = nullptr;
}

bool LoadAppsyncThread::Handle(const ResponseDownloadRemovedMsg* notice) {
  if (notice != nullptr) Notice(notice->downloadTaskId);
  return true;
}

bool LoadAppsyncThread::Handle(const ResponseDownloadCompleteMsg* notice) {
  if (notice != nullptr) Notice(notice->downloadTaskId);
  return true;
}

bool LoadAppsyncThread::Handle(const ResponseDownloadErrorMsg* notice) {
  if (notice != nullptr) Notice(notice->downloadTaskId);
  return true;
}

void LoadAppsyncThread::Notice(int32_t downloadTaskId) {
  ostrel_platform::MutexLock lock(mutex_);
  if (recording_) seen_.insert(downloadTaskId);
  if (pendingTaskId_ > 0 && downloadTaskId == pendingTaskId_ && waitEvent_ != nullptr)
    SetEvent(waitEvent_);
}

int LoadAppsyncThread::Action() {
  WorkerGuard::Run(
      "LoadAppsyncThread",
      [&] {
        CConfig* config = CConfig::GetInstance();
        const std::wstring language = config->language;
        const std::wstring url = BuildAppsyncUrl(language, request_.fwVersion, request_.model);
        const std::wstring folder = config->dataDir + L"DownloadTemp\\";
        const std::wstring zipText = CStrOperation::CheckAndReplaceFileName(
            L"appsync_" + request_.fwVersion + L"_" + request_.model + L".zip", L"_");
        const std::wstring unpackText =
            CStrOperation::CheckAndReplaceFileName(request_.fwVersion + L"_" + request_.model, L"_");
        const std::optional<SafeFileName> zipName = SafeFileName::Make(zipText);
        const std::optional<SafeFileName> unpackName = SafeFileName::Make(unpackText);
        if (!zipName || !unpackName) {
          // A name no folder can take: no file is touched.
          SendAnswer({});
          return 0;
        }
        CFileOperation::MakeLocalDir(folder);
        const std::wstring zipPath = CFileOperation::Join(folder, *zipName);
        const std::wstring unpackFolder = CFileOperation::Join(folder, *unpackName);

        // The zip on disk stays until a download has replaced it (the direct
        // download writes through a temporary file), so a failed fetch still
        // answers from the package that was there.
        std::optional<std::string> keptMd5;  // set once a download was tried
        bool fetched = false;
        {
          // A stop while another worker holds the zip skips the download.
          PathLock lock(zipPath, this);
          if (lock.held() && NeedDownloadAppsync(url, zipPath)) {
            keptMd5 = CFileOperation::IsFileExist(zipPath) ? CFileOperation::GetFileMD5(zipPath)
                                                           : std::string();
            LogHelper::GetInstance()->Write(0, L"开始下载appsync，本地路径：%s", zipPath.c_str());
            fetched = CNetOperation::DownloadFile(CCodeOperation::UnicodeToGB2312(url), zipPath, true);
          }
        }
        if (keptMd5 && !fetched) RequestDownloadCenterTask(url, folder, zipName->value());
        FinishAppsync(zipPath, unpackFolder, keptMd5);
        return 0;
      },
      [&] {
        if (!answered_) SendAnswer({});
      });
  // Ours: a finished worker takes no more notices.
  DetachAll();
  return 0;
}

bool LoadAppsyncThread::NeedDownloadAppsync(const std::wstring& url, const std::wstring& zipPath) {
  if (!CFileOperation::IsFileExist(zipPath)) return true;
  // Only an answer about the package says whether it is current; an error
  // page's length or digest says nothing.
  const ostrel_common::ResponseHead head =
      ostrel_common::GetResponseHead(CCodeOperation::WstringToString(url), true);
  if (!head.Is2xx()) return true;
  const HeaderMap& headers = head.headers;
  if (HeaderMatches(headers, "Content-MD5",
                    CCodeOperation::StringToWstring(CFileOperation::GetFileMD5(zipPath))))
    return false;
  if (HeaderMatches(headers, "Content-Length",
                    CStrOperation::Int64ToWString(CFileOperation::GetFileSizeW(zipPath))))
    return false;
  return true;
}

void LoadAppsyncThread::RequestDownloadCenterTask(const std::wstring& url,
                                                  const std::wstring& folder,
                                                  const std::wstring& zipName) {
  // The event exists before the centre can answer, and ids are recorded from
  // now on, so a notice that comes before the wait begins is not lost.
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return;
  ResetEvent(event);
  {
    ostrel_platform::MutexLock lock(mutex_);
    waitEvent_ = event;
    recording_ = true;
    seen_.clear();
  }

  RequestDownloadMsg request;
  request.url = url;
  request.folder = folder;
  request.fileName = CFileOperation::GetFileNameNoExt(zipName);
  request.GetData();  // no lock held: a notice may come from inside this call

  int32_t pending = 0;
  bool alreadySeen = false;
  {
    ostrel_platform::MutexLock lock(mutex_);
    if (request.success)
      pendingTaskId_ = request.downloadTaskId;
    else if (request.errorCode == kDownloadAlreadyPresent)
      pendingTaskId_ = request.presentTaskId;
    pending = pendingTaskId_;
    alreadySeen = pending > 0 && seen_.count(pending) > 0;
    recording_ = false;
    seen_.clear();
  }
  if (pending <= 0) return;

  LogHelper::GetInstance()->Write(0, L"下载appsync,cdm请求成功，开始下载， 线程%d进入等待", pending);
  if (alreadySeen) return;
  // A task the centre names as present may have ended before this worker
  // listened, and its notice is gone: the wait has its own limit, and then
  // the worker goes on with what is on disk, as after a notice.
  const DWORD limit = AppsyncCenterWaitMs();
  const HANDLE handles[2] = {event, GetExitEvent()};
  if (WaitForMultipleObjects(2, handles, FALSE, limit) == WAIT_TIMEOUT)
    LogHelper::GetInstance()->Write(
        1, L"LoadAppsyncThread: no notice of download task %d within %u ms; going on with the local file",
        pending, limit);
}

void LoadAppsyncThread::FinishAppsync(const std::wstring& zipPath,
                                      const std::wstring& unpackFolder,
                                      const std::optional<std::string>& keptMd5) {
  std::vector<std::wstring> debPaths;
  {
    PathLock lock(zipPath, this);
    if (!lock.held()) {
      // Stopped while another worker held the zip: its files are not read.
    } else if (!CFileOperation::IsFileExist(zipPath)) {
      LogHelper::GetInstance()->Write(0, L"下载appsync结束，本地文件不存在：%s", zipPath.c_str());
    } else {
      // A package that replaced the one before is unpacked into an empty
      // folder: none of the old package's files is reported with it.
      if (keptMd5 && CFileOperation::GetFileMD5(zipPath) != *keptMd5)
        CFileOperation::DeleteDir(unpackFolder);
      if (!VxZlib::UnZipFile(zipPath, unpackFolder, L"", true, L"", false, AddOnUnzipOptions()))
        LogHelper::GetInstance()->Write(0, L"下载appsync结束，解压失败：%s", zipPath.c_str());
      for (int i = 1; i <= 3; ++i) {
        const std::wstring deb = unpackFolder + L"\\vxapp" + CStrOperation::IntToWString(i) + L".deb";
        if (CFileOperation::IsFileExist(deb)) debPaths.push_back(deb);
      }
    }
  }
  SendAnswer(debPaths);
}

void LoadAppsyncThread::SendAnswer(const std::vector<std::wstring>& debPaths) {
  answered_ = true;
  ResponseDownloadAppsync answer;
  answer.deviceId = request_.deviceId;
  answer.requestTaskId = taskId;
  answer.debPaths = debPaths;
  answer.Send();
}
