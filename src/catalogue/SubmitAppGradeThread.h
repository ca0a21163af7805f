// The worker that submits a grade: one GET of the URL the host built, with
// redirects off, and one answer sent to the main window with the service's
// code and message.
#pragma once

#include <string>

#include "framework/BaseThread.h"

// The narrow body of a GET of `url` (host and path split as CNetOperation
// does; "?" added to a path without one, then `extra`), redirects followed
// only when allowRedirect. "https://" goes over TLS, "http://" or no scheme
// as plain HTTP. Empty when the URL has no host or another scheme, nothing
// came, or the body was cut short or longer than the answer cap.
std::string HttpGetNoRedirect(bool allowRedirect, const std::string& url, const std::string& extra);

struct GradeAnswer {
  int code = -1;         // "code" when a JSON number, else -1
  std::wstring message;  // "msg" when a string, from UTF-8
};
GradeAnswer ReadGradeAnswer(const std::string& text);

class SubmitAppGradeThread : public BaseThread {
 public:
  SubmitAppGradeThread(const std::string& name, int taskId, const std::wstring& subject);
  // Before Run.
  void SetParams(const std::wstring& tagText1, const std::wstring& tagText2,
                 const std::wstring& gradeUrl);
  int Action() override;

 private:
  std::wstring subject_;
  std::wstring tagText1_;
  std::wstring tagText2_;
  std::wstring gradeUrl_;
};
