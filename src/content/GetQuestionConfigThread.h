// Reads the resource of the questionnaire from the XML vote configuration.
// The submission worker builds it on its own stack and calls Action
// directly on its own thread; it is never started with Run.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class GetQuestionConfigThread : public BaseThread {
 public:
  explicit GetQuestionConfigThread(const std::string& name);
  void SetParams(const std::wstring& clientVersion, const std::wstring& cuid);
  // Waits 500 ms, fetches the configuration for the cut client version and,
  // when its first child node is a usable "VoteConfig", keeps its resource
  // and posts one answer to the main window.
  int Action() override;

  const std::wstring& resourceType() const { return resourceType_; }
  const std::wstring& resourceId() const { return resourceId_; }
  const std::wstring& surveyId() const { return surveyId_; }

 private:
  void ParseXML(const std::wstring& result);

  std::wstring clientVersion_;
  std::wstring cuid_;
  std::wstring resourceType_;
  std::wstring resourceId_;
  std::wstring surveyId_;
};
