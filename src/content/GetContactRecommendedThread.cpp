/*
 * Brings the recommended-contacts data on disk forward by one version per request. Action runs
 * Refresh inside a guard and then sends the host its answer, whether or not the refresh worked.
 * Refresh reads the recorded version, asks the service for the next one, downloads and unpacks the
 * archive, and writes the new version to the ini file last. That order matters: a failure at an
 * earlier step leaves the recorded version alone, so the next request tries again.
 */
#include "content/GetContactRecommendedThread.h"

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "content/ContactRecommendedMsg.h"
#include "content/WideInt.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/Singleton.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"

namespace {

const wchar_t kSection[] = L"Addressbook";
const wchar_t kKey[] = L"ConntactRecommendedVersion";

std::wstring DataFile() {
  return CFileOperation::MakeFilePath(CConfig::GetInstance()->dataDir,
                                      L"Addressbook\\ContactRecommended.json");
}

}  // namespace

GetContactRecommendedThread::GetContactRecommendedThread(const std::string& name, int taskId,
                                                         const std::wstring& deviceId)
    : BaseThread(name), contactDeviceId_(deviceId), contactTaskId_(taskId) {
  // The parameters hide the base members of the same names, hence this->. Action reads the private
  // copies instead.
  this->taskId = taskId;
  this->deviceId = deviceId;
}

std::string GetContactRecommendedThread::VersionUrl(const std::wstring& installedText) {
  const std::wstring language = CConfig::GetInstance()->language;
  return FormatWebUrlUtf8(
      WebHostKind::Main, HostFamilyForLanguage(language),
      L"/controller.ashx?act=getpcsuitefunctionconfig&version=%s&name=contactrecommended",
      {installedText}, {{L"lan", language}});
}

// With installed = 4 only version 5 passes; 4 or 6 gives an empty string and leaves newVersion
// untouched.
std::string GetContactRecommendedThread::PackageUrl(const std::string& answer,
                                                    long long installed,
                                                    std::wstring& newVersion) {
  JsonDoc doc(answer);
  const cJSON* code = doc.Member("code");
  const cJSON* version = doc.Member("Version");
  const cJSON* url = doc.Member("Url");
  // A missing member is a null pointer, which the cJSON type checks reject, so no separate test is
  // needed.
  if (!cJSON_IsNumber(code) || code->valuedouble != 0) return std::string();
  if (!cJSON_IsNumber(version) || version->valuedouble != static_cast<double>(installed + 1))
    return std::string();
  if (!cJSON_IsString(url) || url->valuestring == nullptr) return std::string();
  newVersion = CStrOperation::Int64ToWString(installed + 1);
  return url->valuestring;
}

bool GetContactRecommendedThread::Refresh() {
  CConfig* config = CConfig::GetInstance();
  const std::wstring iniPath = config->mainIniPath;
  const std::wstring dataFile = DataFile();
  std::wstring installedText = CFileOperation::GetIniFileValue(iniPath, kSection, kKey);
  // A recorded version without its data counts as nothing installed.
  if (installedText != L"0" && !CFileOperation::IsFileExist(dataFile)) installedText = L"0";
  // The query carries the recorded text, while PackageUrl compares against this parsed number.
  installed_ = WideToInt(installedText);

  const std::string url =
      NetInfoHeler::GetInstance()->AddURLcuidParam(VersionUrl(installedText), L"");
  const std::string answer = CNetOperation::Get(url, true);
  // No answer at all still counts as ready when data is already on disk. An answer that offers no
  // usable package gives false, even if data exists.
  if (answer.empty()) return CFileOperation::IsFileExist(dataFile);

  const std::string packageUrl = PackageUrl(answer, installed_, newVersion_);
  if (packageUrl.empty()) return false;
  const std::wstring package =
      CFileOperation::MakeFilePath(config->cacheDir, L"ContactRecommend.zip");
  if (!CNetOperation::DownloadFile(packageUrl, package, true) ||
      !CFileOperation::IsFileExist(package))
    return false;
  const std::wstring folder = CFileOperation::MakeFilePath(config->dataDir, L"Addressbook\\");
  // Only data that landed is recorded: otherwise the next request asks
  // for this version again.
  if (!CFileOperation::UnZipFile(package, folder, L"", true, L"", false) ||
      !CFileOperation::IsFileExist(dataFile))
    return false;
  CFileOperation::SetIniFileValue(iniPath, kSection, kKey, newVersion_);
  return true;
}

int GetContactRecommendedThread::Action() {
  ResponseContactRecommendedMsg answer;
  answer.deviceId = contactDeviceId_;
  answer.contactTaskId = contactTaskId_;
  // The answer is sent after this call returns, with ready as Refresh or the second callback left
  // it.
  WorkerGuard::Run(
      "GetContactRecommendedThread",
      [&] {
        answer.ready = Refresh();
        return 0;
      },
      [&] { answer.ready = false; });
  answer.SendTo(Singleton::_hWnd.load());
  return 0;
}
