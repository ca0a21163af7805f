/*
 * Builds a menu address, fetches it and hands the decoded text to the main window. Both workers
 * take the same path: a static function makes the URL for the host family of a language, FetchText
 * sends it through the cuid hook, GuardedFetch turns an exception into false, and Action posts the
 * answer outside the guard. They differ in the language, which the menu worker receives at
 * construction and the top menu worker reads from the configuration.
 */
#include "content/LoadModuleMenuThread.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "content/ModuleMenuMsg.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/Singleton.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"

namespace {

// The body decoded from UTF-8; the device id goes to the cuid hook.
std::wstring FetchText(const std::wstring& url, const std::wstring& deviceId) {
  const std::string narrow =
      NetInfoHeler::GetInstance()->AddURLcuidParam(CCodeOperation::WstringToString(url), deviceId);
  return CCodeOperation::UTF_8ToUnicode(CNetOperation::Get(narrow, true));
}

// Runs fetch under the guard; success is false when it threw. The text is
// whatever had been stored before (empty).
template <class Fetch>
bool GuardedFetch(const char* worker, Fetch&& fetch) {
  // Set only after fetch has returned, so a throw leaves it false. It says nothing about the body:
  // an empty text that arrived without an exception still counts as success.
  bool success = false;
  WorkerGuard::Run(
      worker,
      [&] {
        fetch();
        success = true;
        return 0;
      },
      [] {});
  return success;
}

}  // namespace

LoadModuleMenuThread::LoadModuleMenuThread(const std::string& name, int taskId,
                                           const std::wstring& deviceId,
                                           const std::wstring& firstText,
                                           const std::wstring& version,
                                           const std::wstring& language)
    : BaseThread(name), firstText_(firstText), version_(version), language_(language) {
  this->taskId = taskId;
  this->deviceId = deviceId;
}

std::wstring LoadModuleMenuThread::MenuUrl(const std::wstring& language,
                                           const std::wstring& version) {
  return FormatWebUrl(WebHostKind::Main, HostFamilyForLanguage(language),
                      L"/controller.ashx?act=getnewclientmenu&datatype=json", {},
                      {{L"lan", language}}, L"&version=" + version);
}

int LoadModuleMenuThread::Action() {
  ResponseMoudleMenuDataMsg answer;
  answer.menuTaskId = taskId;
  // If FetchText throws, the assignment to text_ never happens, and the answer goes out with an
  // empty text and success false.
  answer.success = GuardedFetch("LoadModuleMenuThread",
                                [&] { text_ = FetchText(MenuUrl(language_, version_), deviceId); });
  answer.menuText = text_;
  answer.PostTo(Singleton::_hWnd.load());
  return 0;
}

LoadModuleTopMenuThread::LoadModuleTopMenuThread(const std::string& name, int taskId,
                                                 const std::wstring& deviceId,
                                                 const std::wstring& version)
    : BaseThread(name), version_(version) {
  this->taskId = taskId;
  this->deviceId = deviceId;
}

std::wstring LoadModuleTopMenuThread::TopMenuUrl(const std::wstring& version) {
  // Read when the URL is built, so a language changed between the worker's construction and its
  // run is picked up.
  const std::wstring language = CConfig::GetInstance()->language;
  return FormatWebUrl(WebHostKind::Main, HostFamilyForLanguage(language),
                      L"/controller.ashx?act=getnewtopmenu", {}, {{L"lan", language}},
                      L"&version=" + version);
}

int LoadModuleTopMenuThread::Action() {
  ResponseMoudleTopMenuDataMsg answer;
  answer.menuTaskId = taskId;
  // The requested version goes back with the answer, even when the fetch failed.
  answer.version = version_;
  answer.success = GuardedFetch("LoadModuleTopMenuThread",
                                [&] { text_ = FetchText(TopMenuUrl(version_), deviceId); });
  answer.menuText = text_;
  answer.PostTo(Singleton::_hWnd.load());
  return 0;
}
