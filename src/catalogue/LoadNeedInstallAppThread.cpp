#include "catalogue/LoadNeedInstallAppThread.h"

#include <algorithm>
#include <utility>

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "road/ServiceRoad.h"
#include "web/LogExcerpt.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"

namespace {

constexpr wchar_t kDefaultTitle[] = L"资源推荐";

const wchar_t* TrueFalse(bool value) { return value ? L"true" : L"false"; }

// The service address for the device: Android and jailbroken iOS on the main
// host, iOS not jailbroken on the store host; "&lan=" last.
std::string NeedInstallUrl(VxK2Corvane::DeviceData& device, const RequestNeedInstallAppMsg& r) {
  const bool android = device.GetdeviceType() == 0;
  const bool store = !android && !device.IosIsJailbreaked();
  const EnumPhoneOS os = android ? EnumPhoneOS_Android : EnumPhoneOS_iOS;
  const std::wstring tail = NetInfoHeler::GetInstance()->GetGlobalParam(r.deviceId, os, false);
  const std::wstring language = CConfig::GetInstance()->language.Get();
  // The main form's "&" before the tail, which begins with one, is the
  // service's own empty pair.
  const wchar_t* path =
      store ? L"controller.ashx?act=checkpcsuitepop&IsOldUser=%s&IsGreaterWeek=%s&savecookie=1%s"
            : L"app/service/do?act=checkpcsuitepop&IsOldUser=%s&IsGreaterWeek=%s&savecookie=1&%s";
  // The two flags and the tail fill the three %s in this order, so both path forms must keep the
  // same three places.
  return FormatWebUrlUtf8(store ? WebHostKind::Store : WebHostKind::Main,
                          HostFamilyForLanguage(language), path,
                          {TrueFalse(r.IsOldUser), TrueFalse(r.IsGreaterWeek), tail},
                          {{L"lan", language}});
}

// Ids "a" and "b" give "Ids=a|b", with the bar only between ids; an empty list still gives "Ids=".
std::string IdsBody(const std::vector<std::wstring>& ids) {
  std::wstring joined;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i != 0) joined += L"|";
    joined += ids[i];
  }
  return "Ids=" + CCodeOperation::WstringToString(joined);
}

}  // namespace

std::wstring ReadNeedInstallParam(const std::wstring& url, const std::wstring& key) {
  const std::wstring text = CStrOperation::trimRightW(CStrOperation::trimLeftW(url));
  const size_t question = text.find(L'?');
  if (question == std::wstring::npos) return std::wstring();
  const std::vector<std::wstring> parts =
      CStrOperation::parseStringsW(text.substr(question + 1), L"&", true);
  // The search goes by prefix and stops at the first hit; the exact name is compared only after
  // the split below.
  const auto part = std::find_if(parts.begin(), parts.end(), [&](const std::wstring& p) {
    return CStrOperation::startsWith(p, key);
  });
  if (part == parts.end()) return std::wstring();
  const std::vector<std::wstring> pieces = CStrOperation::parseStringsW(*part, L"=", true);
  // "tab1=true" splits into "tab1" and "true" and passes. A part with no value, or with a further
  // "=" in it, does not make two pieces and reads as empty, the same result as a missing key.
  if (pieces.size() != 2 || pieces[0] != key) return std::wstring();
  std::wstring value = pieces[1];
  value = CStrOperation::trimLeftW(std::move(value), L" ");
  value = CStrOperation::trimLeftW(std::move(value), L"\r\n");
  value = CStrOperation::trimRightW(std::move(value), L" ");
  value = CStrOperation::trimRightW(std::move(value), L"\r\n");
  // Decoding comes last, so an encoded "&" or "=" inside a value cannot act as a separator, and
  // encoded blanks at its ends outlive the trimming.
  return CNetOperation::UnicodeURLDecode(value);
}

std::wstring NeedInstallPage(const std::string& answer) {
  // The key and "true" comparisons that follow are case-sensitive, so lowering the whole answer
  // lets "Tab1=TRUE" count as set. Titles and the activity name are lowered with it.
  return CCodeOperation::StringToWstring(CStrOperation::toLower(answer));
}

NeedInstallDecision DecideNeedInstall(const std::wstring& page, bool isUserSetting,
                                      const std::vector<std::wstring>& actNames) {
  NeedInstallDecision d;
  d.page = page;
  const std::wstring tab1 = ReadNeedInstallParam(page, L"tab1");
  const std::wstring tab2 = ReadNeedInstallParam(page, L"tab2");
  const std::wstring tab3 = ReadNeedInstallParam(page, L"tab3");
  d.actname = ReadNeedInstallParam(page, L"actname");

  // The one place that turns show on. The title key does not follow the tab number: tab 3 reads
  // title2 and tab 2 reads title3.
  auto choose = [&](int tab, const wchar_t* titleKey) {
    d.show = true;
    d.title = ReadNeedInstallParam(page, titleKey);
    d.tab = tab;
  };
  // Tab 1 comes first, then tab 3, then tab 2. With tab1 set and isUserSetting true nothing is
  // shown, and the other tabs are not tried.
  if (tab1 == L"true") {
    if (!isUserSetting) choose(1, L"title1");
  } else if (tab3 == L"true") {
    // An activity is new when it has a name that is not in actNames. With tab3 and tab2 both
    // "true" and actname "x" already in the list, the choice falls to tab 2; with "x" not in the
    // list it is tab 3.
    const bool newActivity =
        !d.actname.empty() &&
        std::find(actNames.begin(), actNames.end(), d.actname) == actNames.end();
    if (newActivity) {
      if (!isUserSetting) choose(3, L"title2");
    } else if (tab2 == L"true" && !isUserSetting) {
      // The page goes on as it stands: the host takes the tab from `tab`.
      choose(2, L"title3");
    }
  } else if (tab2 == L"true" && !isUserSetting) {
    choose(2, L"title3");
  }
  // Runs for a hidden page too, so the title is never empty: first the chosen tab's title, then
  // the page's "title", then the default.
  if (d.title.empty()) d.title = ReadNeedInstallParam(page, L"title");
  if (d.title.empty()) d.title = kDefaultTitle;
  return d;
}

LoadNeedInstallAppThread::LoadNeedInstallAppThread(const std::string& name, int taskId,
                                                   RequestNeedInstallAppMsg request)
    : BaseThread(name), request_(std::move(request)) {
  this->taskId = taskId;
  flag = true;
}

int LoadNeedInstallAppThread::Action() {
  // An exception ends the worker without an answer.
  ServiceRoad::Answer<ResponeNeedInstallAppMsg>(
      "LoadNeedInstallAppThread", ServiceRoad::Delivery::PostToMainWindow,
      ServiceRoad::OnFailure::NoAnswer,
      [&](ResponeNeedInstallAppMsg& answer) {
        answer.deviceId = request_.deviceId;
        answer.workerTaskId = taskId;
      },
      [&](ResponeNeedInstallAppMsg& answer) {
        device_ = ServiceRoad::FindDevice(request_.deviceId);
        if (device_ == nullptr) return false;
        const std::string url = NeedInstallUrl(*device_, request_);
        const std::string body = NetInfoHeler::GetInstance()->AddPostDatacuid(
            url, IdsBody(request_.ids), request_.deviceId);
        const std::string result = CNetOperation::Post(url, body);
        LogHelper* log = LogHelper::GetInstance();
        log->Write(0, L"装机必备请求返回结果：%s",
                   LogExcerpt::Of(result, [](const std::string& head) {
                     return CCodeOperation::UTF_8ToUnicode(CNetOperation::URLDecode(head));
                   }).c_str());

        log->Write(0, request_.isUserSetting ? L"LoadNeedInstallAppThread  isUserSetting= true"
                                             : L"LoadNeedInstallAppThread  isUserSetting= false");
        const std::wstring page = NeedInstallPage(result);
        log->Write(0, L"LoadNeedInstallAppThread  webResultString：%s",
                   LogExcerpt::Of(result, NeedInstallPage).c_str());
        NeedInstallDecision decision =
            DecideNeedInstall(page, request_.isUserSetting, request_.actNames);
        show_ = decision.show;
        tab_ = decision.tab;
        title_ = decision.title;
        actname_ = decision.actname;
        if (decision.page.empty()) {
          log->WriteDebug(L"装机必备请求返回结果取出的url为空，不弹窗");
          return false;
        }
        answer.show = show_;
        answer.title = title_;
        answer.actname = actname_;
        answer.url = std::move(decision.page);
        answer.tab = tab_;
        return true;
      });
  return 0;
}
