/*
 * Asks the server whether a newer package exists and, if so, replaces the local one in stages.
 * Action reads the installed version, sends it through VersionUrl and lets PackageUrl reduce the
 * answer to a download address, where an empty string ends the run. Download, unpacking and checks
 * all happen in the staging folder, so the live folder is untouched until SwapIn renames things
 * into place. The configuration is rewritten only after that swap.
 */
#include "content/WebAdvertisementReqThread.h"

#include <filesystem>
#include <system_error>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/SafeFileName.h"
#include "common/VxZlib.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "web/JsonDoc.h"
#include "web/WebHosts.h"

namespace {

const wchar_t kSection[] = L"WebTaskInfo";

bool Rename(const std::wstring& from, const std::wstring& to) {
  std::error_code error;
  // The error_code overload reports a failed rename through the return value instead of throwing,
  // which SwapIn needs in order to roll back.
  std::filesystem::rename(CFileOperation::ToNativePath(from), CFileOperation::ToNativePath(to),
                          error);
  return !error;
}

// Puts the staged folder and zip in place of the package's; the old folder
// comes back when the new one cannot be moved in.
bool SwapIn(const std::wstring& root, const std::wstring& staging) {
  const std::wstring live = root + L"\\webtask";
  // The staging path already ends in a backslash, so this is "staging\old". The replaced folder
  // thus disappears when Action deletes the staging folder.
  const std::wstring old = staging + L"old";
  const bool hadLive = CFileOperation::IsDirExist(live);
  // The live folder must move away first, because a rename does not replace a folder that still
  // has content. If this fails, nothing has changed yet.
  if (hadLive && !Rename(live, old)) return false;
  if (!Rename(staging + L"webtask", live)) {
    if (hadLive) Rename(old, live);
    return false;
  }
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
        const std::wstring config = root + L"\\webtask\\Config.ini";
        if (CFileOperation::IsFileExist(config)) {
          const std::wstring version = CFileOperation::GetIniFileValue(config, kSection, L"Version");
          // Without an installed version the member keeps its initial "1", and that is what the
          // query sends.
          if (!version.empty()) version_ = version;
        }
        const std::string packageUrl = PackageUrl(CNetOperation::Get(VersionUrl(version_), true));
        if (packageUrl.empty()) return 0;

        const std::wstring staging = root + L"\\staging\\";
        // Clears leftovers of an interrupted run, so an old Config.ini cannot pass for part of the
        // new package.
        CFileOperation::DeleteDirectory(staging);
        CFileOperation::MakeLocalDir(staging);
        const std::wstring zip = staging + L"webtask.zip";
        const std::wstring stagedConfig = staging + L"webtask\\Config.ini";
        bool swapped = false;
        std::wstring indexName;
        if (CNetOperation::DownloadFile(packageUrl, zip, false) &&
            VxZlib::UnZipFile(zip, staging + L"webtask\\", L"", true, L"", false) &&
            CFileOperation::IsFileExist(stagedConfig)) {
          // Read from the staged copy, before the swap, so a rejected name leaves the installed
          // package in place.
          indexName = CFileOperation::GetIniFileValue(stagedConfig, kSection, L"IndexName");
          swapped = IndexNameIsSafe(indexName) && SwapIn(root, staging);
        }
        if (swapped) {
          // The same path as at the start, but after the swap it names the new package's file.
          const std::wstring info = CFileOperation::GetIniFileValue(config, kSection, L"Info");
          // Backslashes are doubled for the text put into "Info": "C:\d\i.htm" becomes
          // "C:\\d\\i.htm". An empty index name leaves just the folder path.
          const std::wstring index =
              CStrOperation::ReplaceW(root + L"\\webtask\\" + indexName, L"\\", L"\\\\");
          CFileOperation::SetIniFileValue(config, kSection, L"Info",
                                          CStrOperation::ReplaceW(info, L"%", index));
        }
        CFileOperation::DeleteDirectory(staging);
        return 0;
      },
      [] {});
}
