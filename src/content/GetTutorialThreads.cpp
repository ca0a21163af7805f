/*
 * Finds tutorial addresses for three kinds of request and sends each result to the window. The
 * connect-model and USB workers share TutorialQueryThread: its constructor fixes the query
 * address, its Action fetches and decodes the reply, and the derived SendAnswer chooses the
 * message type. GetDebugThread follows the same course by itself, with its flag choosing between
 * two addresses. In both, the guarded part only fills a result and the sending comes after it, so
 * a failed fetch is still answered, with an empty address.
 */
#include "content/GetTutorialThreads.h"

#include "common/CCodeOperation.h"
#include "content/ContentAnswers.h"
#include "content/TutorialMsg.h"
#include "content/TutorialUrls.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "web/NetInfoHeler.h"

namespace {

// Both kinds of worker pass through here, so each request carries the cuid parameter.
TutorialReply Fetch(const std::wstring& url, const std::wstring& cuid) {
  return FetchTutorialReply(
      NetInfoHeler::GetInstance()->AddURLcuidParam(CCodeOperation::WstringToString(url), cuid));
}

// Answer can be any message type with these four fields, which lets two workers share the filling
// while each sends its own type.
template <class Answer>
void SendTutorialAnswer(int taskId, const std::wstring& url, int number,
                        const std::wstring& callerText) {
  Answer answer;
  answer.taskId = taskId;
  answer.url = url;
  answer.number = number;
  answer.callerText = callerText;
  answer.SendTo(Singleton::_hWnd.load());
}

}  // namespace

// The brand is appended without a key, so the address from BuildConnectTutorialUrl has to end
// where the brand's value belongs: brand "A", model "B" and version "9" add
// "A&model=B&fwversion=9". worker is kept as a bare pointer and must outlive the object; the
// derived constructors pass string literals, which do.
TutorialQueryThread::TutorialQueryThread(const std::string& name, int taskId, const char* worker,
                                         const std::wstring& language, const std::wstring& model,
                                         const std::wstring& brand,
                                         const std::wstring& fwVersion, int number,
                                         const std::wstring& callerText,
                                         const std::wstring& cuid)
    : BaseThread(name),
      worker_(worker),
      model_(model),
      brand_(brand),
      fwVersion_(fwVersion),
      number_(number),
      callerText_(callerText),
      cuid_(cuid),
      queryUrl_(BuildConnectTutorialUrl(language) + brand + L"&model=" + model + L"&fwversion=" +
                fwVersion) {
  this->taskId = taskId;
  // This gives, for example, "GetUSBTutorialThread url=%s". The worker name becomes part of the
  // format, so it must not contain a percent sign.
  const std::wstring format = CCodeOperation::s2ws(worker) + L" url=%s";
  // The format is our own text; the address goes in as a value.
  LogHelper::GetInstance()->Write(0, format.c_str(), queryUrl_.c_str());
}

int TutorialQueryThread::Action() {
  // Assigned only in the last step of the guarded part, so a throw before that leaves it empty and
  // the failure callback has nothing to undo.
  std::wstring url;
  WorkerGuard::Run(
      worker_,
      [&] {
        const TutorialReply reply = Fetch(queryUrl_, cuid_);
        if (reply.url) url = CCodeOperation::StringToWstring(*reply.url);
        return 0;
      },
      [] {});
  SendAnswer(url);
  return 0;
}

GetConnectModelTutorialThread::GetConnectModelTutorialThread(
    const std::string& name, int taskId, const std::wstring& model, const std::wstring& brand,
    const std::wstring& fwVersion, int number, const std::wstring& callerText,
    const std::wstring& cuid)
    : TutorialQueryThread(name, taskId, "GetConnectModelTutorialThread",
                          CConfig::GetInstance()->language, model, brand, fwVersion, number,
                          callerText, cuid) {}

void GetConnectModelTutorialThread::SendAnswer(const std::wstring& url) {
  SendTutorialAnswer<ResponseConnectModelTutorialMsg>(taskId, url, number_, callerText_);
}

GetUSBTutorialThread::GetUSBTutorialThread(const std::string& name, int taskId,
                                           const std::wstring& model, const std::wstring& brand,
                                           const std::wstring& fwVersion, int number,
                                           const std::wstring& callerText,
                                           const std::wstring& cuid,
                                           const std::wstring& language)
    : TutorialQueryThread(name, taskId, "GetUSBTutorialThread", language, model, brand, fwVersion,
                          number, callerText, cuid) {}

void GetUSBTutorialThread::SendAnswer(const std::wstring& url) {
  SendTutorialAnswer<ResponseUSBTutorialMsg>(taskId, url, number_, callerText_);
}

GetDebugThread::GetDebugThread(const std::string& name, bool debugFlag, const std::wstring& cuid)
    : BaseThread(name), debugFlag_(debugFlag), cuid_(cuid) {}

int GetDebugThread::Action() {
  // Declared outside the guard because the body, the failure callback and the final send all use
  // it. The flag is set before anything can fail, so the receiver gets it back even after an
  // exception.
  ReponseGetDebugURL answer;
  answer.debugFlag = debugFlag_;
  WorkerGuard::Run(
      "GetDebugThread",
      [&] {
        const std::wstring language = CConfig::GetInstance()->language;
        // With the flag the general address goes out with its three values
        // empty, as the flag-false address sends these keys.
        const std::wstring url = debugFlag_
                                     ? BuildTutorialUrlTemplate(language).Fill(L"", L"", L"")
                                     : BuildUsbDebugTutorialUrl(language);
        const TutorialReply reply = Fetch(url, cuid_);
        if (reply.url) answer.url = CCodeOperation::UTF_8ToUnicode(*reply.url);
        return 0;
      },
      [&] { answer.url.clear(); });
  answer.SendTo(Singleton::_hWnd.load());
  return 0;
}
