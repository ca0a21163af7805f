#include "content/WebAdvertisementReqThread.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/FileWrite.h"
#include "common/SafeFileName.h"
#include "common/VxZlib.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "web/JsonDoc.h"
#include "web/WebHosts.h"
#include "win32/ThreadAnnotations.h"

namespace {

const wchar_t kSection[] = L"WebTaskInfo";

// Serialises every step that moves or deletes a package folder (recovery,
// staging clean-up, the swap) across the workers of this process. Held only
// around file operations, never across a web request.
ostrel_platform::Mutex& PackageLock() {
  static ostrel_platform::Mutex lock;
  return lock;
}

// Staging folders of this process's running workers (leaf names under
// "staging\"); any other entry there is a leftover and may go.
std::set<std::wstring>& ActiveStaging() REQUIRES(PackageLock()) {
  static std::set<std::wstring> names;
  return names;
}

bool Rename(const std::wstring& from, const std::wstring& to) {
  std::error_code error;
  // The error_code overload reports a failed rename through the return value instead of throwing,
  // which SwapIn needs in order to roll back.
  std::filesystem::rename(CFileOperation::ToNativePath(from), CFileOperation::ToNativePath(to),
                          error);
  return !error;
}

// The live folder's previous copy while a swap runs; outside "staging\",
// which starts clean up.
std::wstring OldCopy(const std::wstring& root) { return root + L"\\webtask.old"; }

// An old copy means a swap was cut short between its renames: it is the
// package when the live folder is missing, and stale otherwise.
void MendInterruptedSwap(const std::wstring& root) REQUIRES(PackageLock()) {
  const std::wstring live = root + L"\\webtask";
  const std::wstring old = OldCopy(root);
  if (!CFileOperation::IsDirExist(old)) return;
  if (!CFileOperation::IsDirExist(live) && Rename(old, live)) return;
  CFileOperation::DeleteDirectory(old);
}

// Removes what earlier runs left under "staging\" (folders of running
// workers stay) and claims a fresh folder of this worker's own there.
std::wstring ClaimStaging(const std::wstring& root) REQUIRES(PackageLock()) {
  const std::wstring parent = root + L"\\staging";
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(CFileOperation::ToNativePath(parent), error)) {
    const std::wstring leaf = CCodeOperation::UTF_8ToUnicode(entry.path().filename().string());
    if (ActiveStaging().count(leaf) == 0) CFileOperation::DeleteDirectory(parent + L"\\" + leaf);
  }
  // Process id and counter: unique among this process's workers and apart
  // from another process's.
  const std::wstring leaf = CFileOperation::GetFileName(ostrel_common::TempNameFor(parent + L"\\x"));
  ActiveStaging().insert(leaf);
  const std::wstring staging = parent + L"\\" + leaf + L"\\";
  CFileOperation::DeleteDirectory(staging);
  CFileOperation::MakeLocalDir(staging);
  return staging;
}

// This worker's staging folder from claim to removal, also when the body
// throws.
class StagingClaim {
 public:
  explicit StagingClaim(const std::wstring& root) {
    ostrel_platform::MutexLock hold(PackageLock());
    folder_ = ClaimStaging(root);
  }
  ~StagingClaim() {
    ostrel_platform::MutexLock hold(PackageLock());
    CFileOperation::DeleteDirectory(folder_);
    ActiveStaging().erase(CFileOperation::GetFileName(folder_.substr(0, folder_.size() - 1)));
    if (ActiveStaging().empty()) CFileOperation::DeleteDirectory(CFileOperation::GetFileDir(
                                     folder_.substr(0, folder_.size() - 1)));
  }
  StagingClaim(const StagingClaim&) = delete;
  StagingClaim& operator=(const StagingClaim&) = delete;
  const std::wstring& folder() const { return folder_; }  // ends with "\"

 private:
  std::wstring folder_;
};

// Puts the staged folder and zip in place of the package's. The live folder
// is never gone but between two renames whose undo is the old copy kept
// beside it; that copy is deleted once the new folder is in.
bool SwapIn(const std::wstring& root, const std::wstring& staging) REQUIRES(PackageLock()) {
  const std::wstring live = root + L"\\webtask";
  const std::wstring old = OldCopy(root);
  const bool hadLive = CFileOperation::IsDirExist(live);
  if (hadLive && !Rename(live, old)) return false;
  if (!Rename(staging + L"webtask", live)) {
    if (hadLive) Rename(old, live);
    return false;
  }
  CFileOperation::DeleteDirectory(old);
  CFileOperation::DeleteFileW(root + L"\\webtask.zip");
  Rename(staging + L"webtask.zip", root + L"\\webtask.zip");
  return true;
}

}  // namespace

WebAdvertisementReqThread::WebAdvertisementReqThread()
    : BaseThread("RequestWebAdvertisementThread") {}

std::string WebAdvertisementReqThread::VersionUrl(const std::wstring& version) {
  const WebHostFamily family = ConfiguredHostFamily();
  const wchar_t* path =
      family == WebHostFamily::A ? L"/nav/controller.ashx?action=GetPcResource&proj=8600&version="
                                 : L"/nav/controller.ashx?action=GetPcResource&proj=3600&version=";
  return BuildWebUrlUtf8(WebHostKind::Main, family, path) + CCodeOperation::ws2s(version);
}

std::string WebAdvertisementReqThread::PackageUrl(const std::string& answer) {
  JsonDoc doc(answer);
  if (!doc || doc.Member("version") == nullptr) return std::string();
  if (GetJsonInt(doc.Root(), "version") == 0) return std::string();
  return GetJsonString(doc.Root(), "url");
}

bool WebAdvertisementReqThread::IndexNameIsSafe(const std::wstring& indexName) {
  if (indexName.empty()) return true;
  // With one separator left, "a\b/c.htm" is checked as "a", "b" and "c.htm", and one unsafe part
  // rejects the whole name.
  const std::wstring slashed = CStrOperation::ReplaceW(indexName, L"\\", L"/");
  for (const std::wstring& part : CStrOperation::parseStringsW(slashed, L"/", true)) {
    if (!SafeFileName::IsSafe(part)) return false;
  }
  return true;
}

int WebAdvertisementReqThread::Action() {
  return WorkerGuard::Run(
      "WebAdvertisementReqThread",
      [&] {
        const std::wstring root =
            std::wstring(CConfig::GetInstance()->dataDir) + L"WebAdvertisementRes";
        CFileOperation::MakeLocalDir(root);
        {
          ostrel_platform::MutexLock hold(PackageLock());
          MendInterruptedSwap(root);
        }
        const std::wstring config = root + L"\\webtask\\Config.ini";
        if (CFileOperation::IsFileExist(config)) {
          const std::wstring version = CFileOperation::GetIniFileValue(config, kSection, L"Version");
          if (!version.empty()) version_ = version;
        }
        const std::string packageUrl = PackageUrl(CNetOperation::Get(VersionUrl(version_), true));
        if (packageUrl.empty()) return 0;

        const StagingClaim claim(root);
        const std::wstring& staging = claim.folder();
        const std::wstring zip = staging + L"webtask.zip";
        const std::wstring stagedConfig = staging + L"webtask\\Config.ini";
        if (CNetOperation::DownloadFile(packageUrl, zip, false) &&
            VxZlib::UnZipFile(zip, staging + L"webtask\\", L"", true, L"", false) &&
            CFileOperation::IsFileExist(stagedConfig)) {
          const std::wstring indexName =
              CFileOperation::GetIniFileValue(stagedConfig, kSection, L"IndexName");
          if (IndexNameIsSafe(indexName)) {
            // "Info" names the page where it will be once swapped in.
            const std::wstring info = CFileOperation::GetIniFileValue(stagedConfig, kSection, L"Info");
            const std::wstring index =
                CStrOperation::ReplaceW(root + L"\\webtask\\" + indexName, L"\\", L"\\\\");
            CFileOperation::SetIniFileValue(stagedConfig, kSection, L"Info",
                                            CStrOperation::ReplaceW(info, L"%", index));
            ostrel_platform::MutexLock hold(PackageLock());
            SwapIn(root, staging);
          }
        }
        return 0;
      },
      [] {});
}
