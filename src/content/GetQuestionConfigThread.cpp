/*
 * Fetches the XML vote configuration on the caller's thread and keeps the questionnaire's resource
 * ids for the getters. SetParams has to come before Action, which passes the fetched text to
 * ParseXML. The getters are worth reading only after Action has returned.
 */
#include "content/GetQuestionConfigThread.h"

#include "content/QuestionMsg.h"
#include "content/VoteConfig.h"
#include "framework/Singleton.h"
#include "web/XmlDoc.h"
#include "win32/Kernel.h"

GetQuestionConfigThread::GetQuestionConfigThread(const std::string& name) : BaseThread(name) {}

void GetQuestionConfigThread::SetParams(const std::wstring& clientVersion,
                                        const std::wstring& cuid) {
  clientVersion_ = clientVersion;
  cuid_ = cuid;
}

int GetQuestionConfigThread::Action() {
  Sleep(500);
  ParseXML(VoteConfig::FetchXmlConfig(VoteConfig::CutAtLastDot(clientVersion_), cuid_));
  // The result is 0 whether or not a configuration was usable; a caller can tell only by looking
  // at the getters.
  return 0;
}

void GetQuestionConfigThread::ParseXML(const std::wstring& result) {
  XmlDocW doc;
  if (!doc.Load(result)) return;
  const XmlNodeW root = doc.Root();
  if (!root) return;
  // A disabled function only turns show off; the ids are still read and posted.
  const bool show = !VoteConfig::FunctionDisabled(root);
  const XmlNodeW first = root.FirstNode();
  // Only the very first node counts: if another element precedes "VoteConfig", reading ends here
  // and the ids stay as they were.
  if (!first.IsElement() || first.Name() != L"VoteConfig" ||
      VoteConfig::UsableVersionCount(first) == 0)
    return;
  VoteConfig::PostFields post;
  for (const XmlNodeW& info : first.Children(L"PostInfo")) VoteConfig::ReadPostInfo(info, post);
  resourceType_ = post.resourceType;
  resourceId_ = post.resourceId;
  surveyId_ = post.surveyId;

  ResponseIsShowQuestionHoverMsg answer;
  answer.version = clientVersion_;
  answer.show = show;
  answer.resourceType = resourceType_;
  answer.resourceId = resourceId_;
  answer.surveyId = surveyId_;
  answer.PostTo(Singleton::_hWnd.load());
}
