#include "install/GetAppUpdateContextThread.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "framework/CConfig.h"
#include "road/ServiceRoad.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"

namespace {
constexpr wchar_t kUpdateContextTemplate[] =
    L"/app/controller.ashx?act=getsoftuprgadeinfo&f_id=%d&itunesid=%d&isK2ipa=%d";
}

// A body that does not parse, or a member that is not a JSON string, leaves the caller's value as
// it was.
void ReadAppUpdateContext(const std::string& body, std::wstring& info, int32_t& percentage) {
  JsonDoc doc;
  if (!doc.Parse(body)) return;
  if (cJSON_IsString(doc.Member("info")))
    info = CStrOperation::ReplaceW(GetJsonWString(doc.Root(), "info"), L"\n", L"&lt;br/&gt;");
  if (cJSON_IsString(doc.Member("percentage"))) percentage = GetJsonInt(doc.Root(), "percentage");
}

std::wstring BuildAppUpdateContextUrl(const RequestGetAppUpdateContextMsg& r,
                                      const std::wstring& language, const std::wstring& tail) {
  // Both id keys are sent, the unused one as 0: appId 42 gives f_id=42 and itunesid=0 when isK2ipa
  // is 0, and f_id=0 and itunesid=42 otherwise.
  const bool byItunesId = r.isK2ipa != 0;
  return FormatWebUrl(WebHostKind::Main, HostFamilyForLanguage(language), kUpdateContextTemplate,
                      {byItunesId ? 0 : r.appId, byItunesId ? r.appId : 0, r.isK2ipa},
                      {{L"lan", language}}, tail);
}

GetAppUpdateContextThread::GetAppUpdateContextThread(const std::string& name, int taskId,
                                                     const RequestGetAppUpdateContextMsg& request)
    : BaseThread(name), request_(request) {
  this->taskId = taskId;
  flag = true;
}

int GetAppUpdateContextThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponseGetAppUpdateContextMsg>(
      "GetAppUpdateContextThread", Delivery::PostToMainWindow, OnFailure::EmptyAnswer,
      [&](ResponseGetAppUpdateContextMsg& answer) {
        answer.deviceId = request_.deviceId;
        answer.contextText = request_.contextText;
        answer.requestTaskId = taskId;
      },
      [&](ResponseGetAppUpdateContextMsg& answer) {
        const std::wstring tail = NetInfoHeler::GetInstance()->GetGlobalParam(
            request_.deviceId, EnumPhoneOS_Android, false);
        const std::wstring address =
            BuildAppUpdateContextUrl(request_, CConfig::GetInstance()->language, tail);
        const std::string body = CNetOperation::Get(
            NetInfoHeler::GetInstance()->AddURLcuidParam(CCodeOperation::WstringToString(address),
                                                         request_.deviceId),
            true);
        ReadAppUpdateContext(body, answer.info, answer.percentage);
        return true;
      });
}
