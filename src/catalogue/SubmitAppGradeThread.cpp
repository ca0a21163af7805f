#include "catalogue/SubmitAppGradeThread.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "core/WorkerGuard.h"
#include "framework/Singleton.h"
#include "catalogue/AppGradeMsg.h"
#include "web/JsonDoc.h"
#include "web/W3CHttp.h"

std::string HttpGetNoRedirect(bool allowRedirect, const std::string& url,
                              const std::string& extra) {
  // CNetOperation's split accepts a URL without a path ("/" then); the
  // transport's own read loop fetches it, closing its handles on every path.
  std::string host;
  std::string path;
  if (!CNetOperation::ParseUrl(url, host, path)) return std::string();
  VxNetResponse::W3CHttp http(allowRedirect);
  return http.Get("http://" + host + path, extra);
}

GradeAnswer ReadGradeAnswer(const std::string& text) {
  GradeAnswer answer;
  const JsonDoc doc(text);
  const cJSON* code = doc.Member("code");
  if (cJSON_IsNumber(code)) answer.code = SaturateToInt(code->valuedouble);
  const cJSON* msg = doc.Member("msg");
  if (cJSON_IsString(msg) && msg->valuestring != nullptr)
    answer.message = CCodeOperation::UTF_8ToUnicode(msg->valuestring);
  return answer;
}

SubmitAppGradeThread::SubmitAppGradeThread(const std::string& name, int taskId,
                                           const std::wstring& subject)
    : BaseThread(name), subject_(subject) {
  this->taskId = taskId;
  flag = true;
}

void SubmitAppGradeThread::SetParams(const std::wstring& tagText1, const std::wstring& tagText2,
                                     const std::wstring& gradeUrl) {
  tagText1_ = tagText1;
  tagText2_ = tagText2;
  gradeUrl_ = gradeUrl;
}

int SubmitAppGradeThread::Action() {
  ResponseAppGradeMsg answer;
  answer.subject = subject_;
  answer.tagText1 = tagText1_;
  answer.tagText2 = tagText2_;
  // An exception answers with success false and the message read so far.
  WorkerGuard::Run(
      "SubmitAppGradeThread",
      [&] {
        const GradeAnswer grade = ReadGradeAnswer(
            HttpGetNoRedirect(false, CCodeOperation::WstringToString(gradeUrl_), ""));
        answer.message = grade.message;
        answer.success = grade.code == 0;
        return 0;
      },
      [&] { answer.success = false; });
  answer.SendTo(Singleton::_hWnd.load());
  return 0;
}
