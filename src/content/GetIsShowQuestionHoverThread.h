// The questionnaire hover worker: reads the vote configuration through the
// binary request and sends one answer per usable "VoteConfig" child of the
// XML it carries, to the main window.
#pragma once

#include <string>

#include "framework/BaseThread.h"
#include "web/XmlDoc.h"

class GetIsShowQuestionHoverThread : public BaseThread {
 public:
  GetIsShowQuestionHoverThread(const std::string& name, const std::wstring& clientVersion);
  int Action() override;

  // One record's configuration: every child "VoteConfig" with a version
  // "1.0" or "1" is read (once per such attribute); a text that does not
  // parse is logged and sends nothing.
  void ParseXML(const std::wstring& result, bool bShowConfig);

 private:
  void ParseVoteConfig(const XmlNodeW& voteConfig, bool show);

  std::wstring clientVersion_;
  // Filled by the reader; nothing reads them.
  std::wstring resourceType_;
  std::wstring resourceId_;
  std::wstring surveyId_;
};
