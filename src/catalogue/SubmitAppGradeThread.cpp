#include "catalogue/SubmitAppGradeThread.h"

#include <utility>

#include "catalogue/AppGradeMsg.h"
#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "core/WorkerGuard.h"
#include "framework/Singleton.h"
#include "web/JsonDoc.h"
#include "web/W3Client.h"
#include "web/W3ReadAll.h"

std::string HttpGetNoRedirect(bool allowRedirect, const std::string& url,
                              const std::string& extra) {
  // CNetOperation's split takes a URL without a path too ("/" then).
  std::string host;
  std::string path;
  if (!CNetOperation::ParseUrl(url, host, path)) return std::string();
  if (path.find('?') == std::string::npos) path += '?';
  path += extra;
  // The split drops the scheme: it picks the protocol here. https goes over
  // TLS, http or none as plain HTTP; anything else is not fetched.
  const size_t schemeEnd = url.find("://");
  const std::string scheme =
      schemeEnd == std::string::npos ? std::string() : CStrOperation::toLower(url.substr(0, schemeEnd));
  if (!scheme.empty() && scheme != "http" && scheme != "https") return std::string();

  W3Client client;
  client.allowRedirect = allowRedirect;
  W3CappedRead read;
  try {
    if (client.Connect(scheme == "https" ? "https://" + host : host) &&
        client.Request(path, W3Client::RequestGetKind))
      read = W3ReadAllWithCap(client, W3AnswerCapSetting());
  } catch (...) {
    // A failed connect: nothing was received.
  }
  client.Close();  // every handle, on every path
  // A body past the cap or cut short is no answer, even when its start parses.
  if (read.overCap || read.cutShort) return std::string();
  return std::move(read.bytes);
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
