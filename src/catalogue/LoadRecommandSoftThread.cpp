#include "catalogue/LoadRecommandSoftThread.h"

#include <climits>
#include <optional>

#include "catalogue/RecommendSoftReader.h"
#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CVersion.h"
#include "common/SafeFileName.h"
#include "core/WorkerGuard.h"
#include "device/DeviceManager.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/UACManager.h"
#include "install/CGetAppUpdateInfo.h"
#include "road/IconBudget.h"
#include "web/NetInfoHeler.h"
#include "web/LogExcerpt.h"
#include "web/UrlTemplate.h"
#include "web/WebHosts.h"
#include "win32/Kernel.h"

namespace {

constexpr int kOsTypeIos = 1;
constexpr int kIconRetries = 3;
constexpr DWORD kIconRetryPauseMs = 100;
constexpr wchar_t kRecommendPath[] =
    L"controller.ashx?act=getreccommendsoftsbyidentifer&isrecommend=0&datatype=json";

// Written only at log level 0 or below.
void Debug(const std::wstring& text) {
  LogHelper* log = LogHelper::GetInstance();
  if (log->GetLevel() <= 0) log->WriteDebug(text);
}

// MD5 of the title + identifier + ".png", cleaned, then checked as one file
// name: the identifier comes from the web answer. Null when refused.
std::optional<std::wstring> IconPath(const std::wstring& dir, const ResponseInsertRecommendSoftMsg& m) {
  const std::wstring md5 = CCodeOperation::StringToWstring(
      CStrOperation::GetMD5(CCodeOperation::WstringToString(m.title)));
  const std::optional<SafeFileName> name = SafeFileName::Make(
      CStrOperation::CheckAndReplaceFileName(md5 + m.identifier + L".png", L"_"));
  if (!name) return std::nullopt;
  return CFileOperation::Join(dir, *name);
}

// A null module handle means the program's own executable, so this is the file version of the
// running client.
std::wstring ClientVersion() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return CVersion::GetFileVersion(path).ToStringW();
}

}  // namespace

LoadRecommandSoftThread::LoadRecommandSoftThread(const std::string& name, int taskId,
                                                 const std::wstring& deviceId,
                                                 const std::wstring& basePath,
                                                 const std::wstring& url,
                                                 const std::wstring& identifier,
                                                 const std::wstring& language,
                                                 const std::wstring& projectId)
    : BaseThread(name),
      basePath_(basePath),
      url_(url),
      identifier_(identifier),
      language_(language),
      projectId_(projectId.empty() ? std::wstring(CConfig::GetInstance()->projectId) : projectId) {
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

// Needs a device whose GetDevInfo is not null, which Work checks before the call. The url is
// written only at the end, so a stop on the way leaves it untouched.
bool LoadRecommandSoftThread::BuildListUrl(VxK2Corvane::DeviceData& device, std::wstring& url) {
  VxK2Corvane::AppData appData;
  device.GetAppManagerEx()->GetData(identifier_, appData);
  appData.GetAppPurchaser(&device);
  if (CheckExit()) return false;

  VxK2Corvane::DeviceInfo* info = device.GetDevInfo();
  std::wstring resolution = device.GetDeviceResolution();
  // "640*1136" becomes "640,1136". A text with no star, or with nothing before it, is sent as an
  // empty resolution.
  const size_t star = resolution.find(L'*');
  if (star != std::wstring::npos && star > 0) {
    resolution[star] = L',';
  } else {
    resolution.clear();
  }
  const std::wstring jb = info->IosJailBreakedState() != 0 ? L"1" : L"0";
  const std::wstring ver = ClientVersion();
  if (CheckExit()) return false;

  int itunesId = 0;
  {
    AppUpdateList items{std::make_shared<AppUpdateItem>()};
    items[0]->_identifier = appData.identifier;
    // An id that does not fit is unknown.
    items[0]->_itunesid =
        appData.itunesId > 0 && appData.itunesId <= INT_MAX ? static_cast<int>(appData.itunesId) : 0;
    CGetAppUpdateInfo client(true, deviceId, language_, projectId_);
    client.GetItunesidByIdentify(items, kUpdateByIdentifier);
    itunesId = items[0]->_id;
  }
  if (CheckExit()) return false;

  // Both keys depend on the language: "zh" sends only lan, any other language also sends
  // country=in.
  UrlKeys keys{{L"lan", language_}};
  if (language_ != L"zh") keys.emplace_back(L"country", L"in");
  const std::wstring tail =
      L"&isK2ipa=1&itunesid=" + CStrOperation::IntToWString(itunesId) +
      FillUrlTemplate(L"&K2ver=%s&platform=%s&fw=%s&resolution=%s&jb=%s&mobileType=%s",
                      {ver, L"iPhone", info->firmwareVersion, resolution, jb,
                       info->GetDevModelName()});
  url = FormatWebUrl(WebHostKind::Store, HostFamilyForLanguage(language_), kRecommendPath, {}, keys,
                     tail);
  return true;
}

bool LoadRecommandSoftThread::SendList(bool builtUrl, const std::string& answer,
                                       const std::wstring& iconDir) {
  const HWND window = Singleton::_hWnd.load();
  RecommendSoftList list = builtUrl ? ReadBuiltUrlAnswer(answer) : ReadRequestUrlAnswer(answer);
  if (list.header) {
    if (CheckExit()) return false;
    ResponseInsertRecommendSoftMsg header;
    header.workerTaskId = taskId;
    header.deviceId = deviceId;
    header.identifier = identifier_;
    header.SendTo(window);
    if (CheckExit()) return false;
  }
  for (ResponseInsertRecommendSoftMsg& m : list.softs) {
    m.workerTaskId = taskId;
    m.deviceId = deviceId;
    m.isIconUpdate = false;
    if (std::optional<std::wstring> path = IconPath(iconDir, m)) {
      if (CFileOperation::IsFileExist(*path)) {
        m.iconPath = *path;
      } else {
        pendingIcons_.push_back(m);
      }
    } else {
      LogHelper::GetInstance()->Write(1, L"LoadRecommandSoftThread: icon name refused, app=%s",
                                      LogExcerpt::EscapeControls(m.title).c_str());
    }
    if (CheckExit()) return false;
    m.SendTo(window);
    if (CheckExit()) return false;
  }
  return true;
}

bool LoadRecommandSoftThread::FetchIcons(const std::wstring& iconDir) {
  // Icons given up for the budget are sent again as missing ones are.
  IconBudget budget(L"LoadRecommandSoftThread");
  for (ResponseInsertRecommendSoftMsg& m : pendingIcons_) {
    // Only names that passed the check are pending.
    const std::wstring path = IconPath(iconDir, m).value_or(std::wstring());
    const std::string iconUrl = CCodeOperation::UnicodeToGB2312(m.iconurl);
    if (CheckExit()) return false;
    bool left = !budget.TakeDownload();
    if (!left) {
      CNetOperation::DownloadFile(iconUrl, path, true);
      if (CheckExit()) return false;
      for (int retry = 0; retry < kIconRetries && !CFileOperation::IsFileExist(path); ++retry) {
        if (!budget.TakeDownload()) {
          left = true;
          break;
        }
        Debug(L"软件同类推荐获取图标重试一次，app=" + m.title + L"，iconURL=" + m.iconurl);
        CNetOperation::DownloadFile(iconUrl, path, true);
        if (CheckExit()) return false;
        if (WaitExit(kIconRetryPauseMs)) return false;
      }
    }
    if (left) {
      budget.IconLeft();
    } else if (!CFileOperation::IsFileExist(path)) {
      Debug(L"软件同类推荐获取图标本地图片不存在，app=" + m.title + L", packagename=" +
            m.identifier + L"，iconURL=" + m.iconurl);
    }
    m.iconPath = path;
    m.isIconUpdate = true;
    m.SendToMainWindow();
    if (CheckExit()) return false;
  }
  return true;
}

bool LoadRecommandSoftThread::Work() {
  VxK2Corvane::DeviceData* device = VxK2Corvane::DeviceManager::GetInstance()->FindDevice(deviceId);
  if (device == nullptr) return false;
  VxK2Corvane::DeviceInfo* info = device->GetDevInfo();
  std::wstring builtUrl;
  // The address is built here only for an iOS device; for other types, or without device info, the
  // host's url_ is used.
  const bool built = info != nullptr && info->deviceType == kOsTypeIos;
  if (built && !BuildListUrl(*device, builtUrl)) return false;
  if (CheckExit()) return false;
  Debug(L"LoadRecommandSoftThread::Action");

  std::string answer;
  // An empty url_ skips the download on both roads, and SendList then reads an empty answer.
  if (!url_.empty()) {
    Debug(L"CNetOperation::Get");
    std::wstring url = builtUrl;
    if (!built) {
      url = url_;
      // The search runs on a lowered copy, so "&LAN=" is found too, while the pair is cut from the
      // url itself.
      const size_t at = CStrOperation::toLowerW(url).find(L"&lan=");
      if (at == std::wstring::npos) {
        url += L"&lan=" + language_;
      } else {
        // Starting at + 1 skips the pair's own "&". With language "en", "x?a=1&lan=zh&b=2" has at
        // 5 and end 12, the pair is "&lan=zh", and the result is "x?a=1&lan=en&b=2". A pair at the
        // end of the url has no closing "&" and runs to the end.
        const size_t end = url.find(L'&', at + 1);
        const std::wstring pair =
            url.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        url = CStrOperation::ReplaceW(url, pair, L"&lan=" + language_);
      }
    }
    answer = CNetOperation::Get(
        NetInfoHeler::GetInstance()->AddURLcuidParam(CCodeOperation::UnicodeToUTF_8(url), deviceId),
        true);
    Debug(L"CNetOperation::Get end");
    if (CheckExit()) return false;
  }
  if (CheckExit()) return false;

  const std::wstring iconDir = CFileOperation::GetFileDir(basePath_) + L"Icons\\";
  // The list goes out before the icon directory is made, so the window has the applications early;
  // with no directory yet, the icons simply count as missing.
  if (!SendList(built, answer, iconDir)) return false;
  if (CheckExit()) return false;

  CFileOperation::MakeLocalDir(iconDir);
  // The UAC manager is the second way, tried only when the plain call left no directory.
  if (!CFileOperation::IsDirExist(iconDir)) {
    Singleton::GetUACManager()->CreateDirectoryW(iconDir, nullptr);
  }
  return FetchIcons(iconDir);
}

int LoadRecommandSoftThread::Action() {
  // Only a result of 1 counts as success, so a stop, a missing device and a failure caught by the
  // guard all reach the answer below as false.
  const bool success =
      WorkerGuard::Run("LoadRecommandSoftThread", [&] { return Work() ? 1 : 0; }, [] {}) == 1;
  ResponseRecommendSoftMsg answer;
  answer.workerTaskId = taskId;
  answer.identifier = identifier_;
  answer.deviceId = deviceId;
  answer.success = success;
  answer.SendTo(Singleton::_hWnd.load());
  return 0;
}
