#include "content/LoadPcSuiteThread.h"

#include <utility>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CVersion.h"
#include "common/SafeFileName.h"
#include "content/WideInt.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/Singleton.h"
#include "road/IconBudget.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "win32/ThreadAnnotations.h"

namespace {

const wchar_t kSection[] = L"ToolsBoxSetting";
const wchar_t kVersionKey[] = L"Version";

// Guards the pair ("Version", cache file) across workers.
ostrel_platform::Mutex& ToolsFilesLock() {
  // A function-local static is constructed once, even when several workers arrive here first at
  // the same time.
  static ostrel_platform::Mutex lock;
  return lock;
}

// A string member read as text of the local code page; nothing otherwise.
bool ReadText(const cJSON* object, const char* key, std::wstring& out) {
  const cJSON* member = cJSON_GetObjectItem(object, key);
  // On this return out is untouched, so the defaults of a ToolItem survive a member that is
  // missing or of another type.
  if (!cJSON_IsString(member) || member->valuestring == nullptr) return false;
  out = CCodeOperation::StringToWstring(member->valuestring);
  return true;
}

std::wstring TextOf(const cJSON* object, const char* key) {
  std::wstring text;
  ReadText(object, key, text);
  return text;
}

std::string FetchThroughHook(const std::wstring& url, const std::wstring& cuid) {
  return CNetOperation::Get(
      NetInfoHeler::GetInstance()->AddURLcuidParam(CCodeOperation::WstringToString(url), cuid),
      true);
}

const wchar_t* IconPrefix(int platform) {
  if (platform == 1) return L"Android";
  if (platform == 0) return L"Ios";
  return L"All";
}

// The icon's local file, downloaded when missing (one attempt, within the
// answer's budget). A name that is no safe file name gives no download and
// an empty path.
void SettleIcon(ToolItem& item, IconBudget& budget) {
  const std::optional<SafeFileName> name = SafeFileName::Make(
      IconPrefix(item.platform) + CFileOperation::GetFileNameNoExt(item.icon) + L".png");
  if (!name) {
    item.iconPath.clear();
    return;
  }
  const std::wstring folder = CConfig::GetInstance()->toolIconDir;
  const std::wstring path = CFileOperation::Join(folder, *name);
  if (!CFileOperation::IsFileExist(path)) {
    if (budget.TakeDownload())
      CNetOperation::DownloadFile(CCodeOperation::UnicodeToGB2312(item.icon), path, true);
    else
      budget.IconLeft();
  }
  item.iconPath = path;
}

// The cache into version and map; false when the file is missing or empty.
bool ReadCache(const std::wstring& clientVersion, ResponsePcSuiteDataMsg& answer)
    REQUIRES(ToolsFilesLock()) {
  const std::wstring path = CConfig::GetInstance()->toolsCachePath;
  if (CFileOperation::GetFileSizeW(path) <= 0) return false;
  ParseToolList(CFileOperation::ReadFile(path), clientVersion, answer.listVersion, answer.tools);
  // True says only that the file had content: text that does not parse still gives version -1 and
  // no tools.
  return true;
}

}  // namespace

std::wstring ToolClientVersion() {
  const CVersion version = CVersion::GetFileVersion(CConfig::GetInstance()->clientExePath);
  const std::vector<int>& parts = version.Parts();
  std::wstring text;
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) text += L".";
    text += CStrOperation::IntToWString(i < parts.size() ? parts[i] : 0);
  }
  return text;
}

std::wstring ParseToolsVersion(const std::string& text) {
  JsonDoc doc(text);
  if (!doc) return std::wstring();
  const cJSON* code = doc.Member("Code");
  if (cJSON_IsNumber(code) && SaturateToInt(code->valuedouble) == 1) return std::wstring();
  const cJSON* version = doc.Member("version");
  // The version must be a JSON number here, while the list itself carries it as a string. Action
  // treats the empty result as an unknown web version and does not start from the cache.
  if (!cJSON_IsNumber(version)) return std::wstring();
  return CStrOperation::IntToWString(SaturateToInt(version->valuedouble));
}

ToolItem ParseToolEntry(const cJSON* entry, const std::wstring& clientVersion) {
  ToolItem item;
  const std::wstring minVersion = TextOf(entry, "minver");
  const std::wstring maxVersion = TextOf(entry, "maxver");
  const std::wstring forbidden = TextOf(entry, "forbidver");
  const CVersion client(clientVersion);
  // The range counts only when both ends are given, and both ends belong to it: with 2.0.0 to
  // 3.0.0, client 3.0.0 passes and 3.0.1 does not. The item returned early has an empty value,
  // which makes ParseToolList drop it.
  if (!minVersion.empty() && !maxVersion.empty() &&
      (CVersion(minVersion).CompareTo(client) > 0 || client.CompareTo(CVersion(maxVersion)) > 0))
    return item;
  for (const std::wstring& piece : CStrOperation::parseStringsW(forbidden, L",", true)) {
    // Whole texts are compared, so a forbidden "3.1" does not match the client "3.1.0".
    if (piece == clientVersion) return item;
  }

  ReadText(entry, "value", item.value);
  ReadText(entry, "name", item.name);
  ReadText(entry, "icon", item.icon);
  ReadText(entry, "Url", item.url);
  ReadText(entry, "filesize", item.fileSize);
  ReadText(entry, "desc", item.desc);
  ReadText(entry, "fileversion", item.fileVersion);
  ReadText(entry, "disclaimer", item.disclaimer);
  ReadText(entry, "disclaimerUrl", item.disclaimerUrl);
  ReadText(entry, "filltype", item.fillType);
  ReadText(entry, "source", item.source);
  const cJSON* statistic = cJSON_GetObjectItem(entry, "StatisticId");
  if (cJSON_IsString(statistic) && statistic->valuestring != nullptr)
    item.statisticId = statistic->valuestring;
  std::wstring text;
  if (ReadText(entry, "display", text)) item.display = text != L"0";
  // These numbers become the keys of the tools map, and Action walks a fixed list of them; a new
  // value here must be added there too.
  if (ReadText(entry, "platform", text)) item.platform = text == L"all" ? -1 : text == L"iphone" ? 1 : 0;
  if (ReadText(entry, "newplugin", text)) item.newPlugin = text != L"0";
  return item;
}

void ParseToolList(const std::string& text, const std::wstring& clientVersion, int& version,
                   std::map<int, std::vector<ToolItem>>& tools) {
  // Reset first, so a text that fails to parse leaves -1 and an empty map, not the remains of an
  // earlier call.
  version = -1;
  tools.clear();
  JsonDoc doc(text);
  if (!doc) return;
  const cJSON* listVersion = doc.Member("version");
  // Read ahead of the "Code" test, so a refused list can still report its version.
  if (cJSON_IsString(listVersion) && listVersion->valuestring != nullptr)
    version = WideToInt(CCodeOperation::StringToWstring(listVersion->valuestring));
  const cJSON* code = doc.Member("Code");
  if (cJSON_IsNumber(code) && SaturateToInt(code->valuedouble) == 1) return;
  const cJSON* items = doc.Member("Item");
  if (!cJSON_IsArray(items)) return;
  for (const cJSON* element = items->child; element != nullptr; element = element->next) {
    if (cJSON_IsNull(element)) continue;
    ToolItem item = ParseToolEntry(element, clientVersion);
    if (!item.value.empty()) tools[item.platform].push_back(std::move(item));
  }
}

LoadPcSuiteThread::LoadPcSuiteThread(const std::string& name, int taskId,
                                     const std::wstring& dataUrl, const std::wstring& versionUrl,
                                     const std::wstring& cuid)
    : BaseThread(name), dataUrl_(dataUrl), versionUrl_(versionUrl), cuid_(cuid) {
  this->taskId = taskId;
}

// Has its own guard so that a failed request gives an empty version and Action carries on, instead
// of ending without an answer.
std::wstring LoadPcSuiteThread::WebVersion() {
  std::wstring version;
  WorkerGuard::Run(
      "LoadPcSuiteThread",
      [&] {
        version = ParseToolsVersion(CCodeOperation::UTF_8ToGB2312(FetchThroughHook(versionUrl_, cuid_)));
        return 0;
      },
      [] {});
  return version;
}

int LoadPcSuiteThread::Action() {
  return WorkerGuard::Run(
      "LoadPcSuiteThread",
      [&] {
        CConfig* config = CConfig::GetInstance();
        const std::wstring iniPath = config->toolsIniPath;
        // The web version first: the recorded one is read with the cache it
        // describes, in one hold of the lock, so another worker's list
        // cannot land between the decision and the read.
        const std::wstring web = WebVersion();
        const std::wstring clientVersion = ToolClientVersion();

        ResponsePcSuiteDataMsg answer;
        answer.toolTaskId = taskId;
        bool haveList = false;
        {
          ostrel_platform::MutexLock hold(ToolsFilesLock());
          const std::wstring local = CFileOperation::GetIniFileValue(iniPath, kSection, kVersionKey);
          const bool useCache = !local.empty() && !web.empty() && web != L"0" &&
                                WideToInt(local) >= WideToInt(web);
          if (useCache) haveList = ReadCache(clientVersion, answer);
        }
        if (!haveList) {
          WorkerGuard::Run(
              "LoadPcSuiteThread",
              [&] {
                listText_ = CCodeOperation::UTF_8ToUnicode(FetchThroughHook(dataUrl_, cuid_));
                return 0;
              },
              [&] { listText_.clear(); });
          const std::string narrow = CCodeOperation::WstringToString(listText_);
          ostrel_platform::MutexLock hold(ToolsFilesLock());
          if (JsonDoc(narrow)) {
            // Only a list that parses replaces the cache and its version.
            ParseToolList(narrow, clientVersion, answer.listVersion, answer.tools);
            CFileOperation::WriteBinFile(config->toolsCachePath, narrow);
            CFileOperation::SetIniFileValue(iniPath, kSection, kVersionKey, web);
          } else if (!ReadCache(clientVersion, answer)) {
            answer.listVersion = -1;
            answer.tools.clear();
          }
        }
        // A stop request between icons ends the worker without its answer.
        IconBudget budget(L"LoadPcSuiteThread");
        for (int platform : {-1, 1, 0}) {
          for (ToolItem& item : answer.tools[platform]) {
            if (CheckExit()) return 0;
            SettleIcon(item, budget);
          }
        }
        answer.PostTo(Singleton::_hWnd.load());
        return 0;
      },
      [] {});
}
