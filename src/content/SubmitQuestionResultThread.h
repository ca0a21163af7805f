// Posts the user's vote to the "dovote" service. With no resource type given
// it first reads the resource from the XML vote configuration on its own
// thread. The service's answer is only logged.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class SubmitQuestionResultThread : public BaseThread {
 public:
  explicit SubmitQuestionResultThread(const std::string& name);
  void SetParams(const std::wstring& resourceType, const std::wstring& resourceId,
                 const std::wstring& surveyId, bool liked, const std::wstring& content,
                 int platform, const std::wstring& cuid);
  int Action() override;

  // The form body: ids in GB2312, content in UTF-8; in each value only "&",
  // "=", "+" and "%" are escaped (%26, %3D, %2B, %25), so no value can end
  // early or add a field.
  static std::string VoteBody(const std::wstring& resourceType, const std::wstring& resourceId,
                              const std::wstring& surveyId, int platform,
                              const std::wstring& content, bool liked);

 private:
  bool liked_ = false;
  std::wstring content_;
  int platform_ = 0;
  std::wstring resourceType_;
  std::wstring resourceId_;
  std::wstring surveyId_;
  std::wstring cuid_;
};
