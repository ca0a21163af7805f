// Messages of the votes and questionnaires.
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"

// Send road.
class RequestIsShowQuestionHoverMsg : public BaseMessage<RequestIsShowQuestionHoverMsg> {
 public:
  std::wstring clientVersion;  // dotted
};

// Send road. An empty resourceType makes the worker read the resource from
// the vote configuration first.
class RequestQuestionResultMsg : public BaseMessage<RequestQuestionResultMsg> {
 public:
  std::wstring resourceType;
  std::wstring resourceId;
  std::wstring surveyId;
  bool liked = false;
  std::wstring content;  // the user's answer text
  int platform = 0;      // 0 is sent as "4", anything else as "1"
  std::wstring cuid;
};

// One client module a questionnaire shows in.
struct QuestionHoverModule {
  std::wstring first;          // always empty
  std::wstring main = L"Device";
  std::wstring sub;
  std::wstring param;
  std::wstring fifth;          // always empty
};

class ResponseIsShowQuestionHoverMsg : public BaseMessage<ResponseIsShowQuestionHoverMsg> {
 public:
  std::wstring version;
  bool show = false;
  std::wstring title;
  int positionType = 0;
  int x = 0;
  int y = 0;
  std::wstring resourceType;
  std::wstring resourceId;
  std::wstring surveyId;
  std::vector<QuestionHoverModule> modules;
};
