#include "content/GetIsShowQuestionHoverThread.h"

#include <vector>

#include "common/CCodeOperation.h"
#include "content/GetVoteConfig.h"
#include "content/QuestionMsg.h"
#include "content/VoteConfig.h"
#include "core/WorkerGuard.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "win32/Kernel.h"

GetIsShowQuestionHoverThread::GetIsShowQuestionHoverThread(const std::string& name,
                                                           const std::wstring& clientVersion)
    : BaseThread(name), clientVersion_(clientVersion) {}

int GetIsShowQuestionHoverThread::Action() {
  return WorkerGuard::Run(
      "GetIsShowQuestionHoverThread",
      [&] {
        Sleep(500);
        const std::string text =
            CCodeOperation::WstringToString(VoteConfig::CutAtLastDot(clientVersion_));
        const std::vector<VoteConfigRecord> records =
            ServiceRoad::Fetch<GetVoteConfig>(text, 1);
        for (const VoteConfigRecord& record : records)
          ParseXML(CCodeOperation::UTF_8ToUnicode(record.config), record.show);
        return 0;
      },
      [] {});
}

void GetIsShowQuestionHoverThread::ParseXML(const std::wstring& result, bool bShowConfig) {
  XmlDocW doc;
  if (!doc.Load(result)) {
    LogHelper::GetInstance()->Write(
        1, L"GetIsShowQuestionHoverThread::ParseXML( wstring result, bool bShowConfig)解析异常");
    return;
  }
  const XmlNodeW root = doc.Root();
  if (!root) return;
  // Both sides have to agree: a record with show set still gives false when the root disables the
  // function. The answers go out either way, carrying that false.
  const bool show = bShowConfig && !VoteConfig::FunctionDisabled(root);
  for (const XmlNodeW& child : root.Children(L"VoteConfig")) {
    // The count is used as a repeat number: a child with two usable version attributes sends the
    // same answer twice, one with none sends nothing.
    for (int i = VoteConfig::UsableVersionCount(child); i > 0; --i) ParseVoteConfig(child, show);
  }
}

void GetIsShowQuestionHoverThread::ParseVoteConfig(const XmlNodeW& voteConfig, bool show) {
  ResponseIsShowQuestionHoverMsg answer;
  answer.version = clientVersion_;
  answer.show = show;
  VoteConfig::ReadQuestion(voteConfig, answer);
  // Each answer overwrites these three, so after several they hold the values of the last.
  resourceType_ = answer.resourceType;
  resourceId_ = answer.resourceId;
  surveyId_ = answer.surveyId;
  answer.SendTo(Singleton::GetMainWnd());
}
