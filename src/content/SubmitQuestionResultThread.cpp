#include "content/SubmitQuestionResultThread.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "content/GetQuestionConfigThread.h"
#include "content/VoteConfig.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "web/LogExcerpt.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"

namespace {

// Works byte by byte, which is sound because multi-byte characters in UTF-8 and GB2312 hold no
// ASCII bytes. "a&b=1" becomes "a%26b%3D1". Escaping "%" as well keeps typed text intact: "%26"
// goes out as "%2526" and decodes back to "%26". Blanks and other bytes pass unchanged.
std::string FormValue(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    switch (c) {
      case '&': out += "%26"; break;
      case '=': out += "%3D"; break;
      case '+': out += "%2B"; break;
      case '%': out += "%25"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

SubmitQuestionResultThread::SubmitQuestionResultThread(const std::string& name)
    : BaseThread(name) {}

void SubmitQuestionResultThread::SetParams(const std::wstring& resourceType,
                                           const std::wstring& resourceId,
                                           const std::wstring& surveyId, bool liked,
                                           const std::wstring& content, int platform,
                                           const std::wstring& cuid) {
  resourceType_ = resourceType;
  resourceId_ = resourceId;
  surveyId_ = surveyId;
  liked_ = liked;
  content_ = content;
  platform_ = platform;
  cuid_ = cuid;
}

std::string SubmitQuestionResultThread::VoteBody(const std::wstring& resourceType,
                                                 const std::wstring& resourceId,
                                                 const std::wstring& surveyId, int platform,
                                                 const std::wstring& content, bool liked) {
  // Names and separators are added outside FormValue, so they stay unescaped. A like is sent as
  // "1" and a dislike as "2".
  return "ResourceType=" + FormValue(CCodeOperation::UnicodeToGB2312(resourceType)) +
         "&ResourceID=" + FormValue(CCodeOperation::UnicodeToGB2312(resourceId)) +
         "&SID=" + FormValue(CCodeOperation::UnicodeToGB2312(surveyId)) +
         "&Platform=" + (platform == 0 ? "4" : "1") +
         "&Content=" + FormValue(CCodeOperation::UnicodeToUTF_8(content)) +
         "&userIsLike=" + (liked ? "1" : "2");
}

int SubmitQuestionResultThread::Action() {
  return WorkerGuard::Run(
      "SubmitQuestionResultThread",
      [&] {
        if (resourceType_.empty()) {
          GetQuestionConfigThread config("TempGetQuestionConfigThread");
          config.SetParams(VoteConfig::ClientFileVersion(), L"");
          config.Action();
          resourceType_ = config.resourceType();
          resourceId_ = config.resourceId();
          surveyId_ = config.surveyId();
        }
        const std::string body =
            VoteBody(resourceType_, resourceId_, surveyId_, platform_, content_, liked_);
        LogHelper::GetInstance()->Write(0, L"问卷调查提交:%s",
                                        CCodeOperation::UTF_8ToUnicode(body).c_str());
        const std::wstring language = CConfig::GetInstance()->language;
        const std::string url = CCodeOperation::WstringToString(
            FormatWebUrl(WebHostKind::Main, HostFamilyForLanguage(language),
                         L"/controller.ashx?act=dovote", {}, {{L"lan", language}}));
        const std::string answer = CNetOperation::Post(
            url, NetInfoHeler::GetInstance()->AddPostDatacuid(url, body, cuid_));
        LogHelper::GetInstance()->Write(
            0, L"问卷调查提交返回结果:%s",
            LogExcerpt::Of(answer, CCodeOperation::UTF_8ToUnicode).c_str());
        return 0;
      },
      [] {});
}
