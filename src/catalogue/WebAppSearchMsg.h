// Messages of the web application search: the host's request and the grouped
// answer, one per application found (window messages 1123, 1124 per item,
// 1122 as the group end).
#pragma once

#include <string>

#include "catalogue/WebAppItem.h"
#include "core/BaseMessage.h"
#include "core/GroupMessage.h"

// GetData road; the launcher writes the worker's task id into taskId.
class RequestWebAppSearchMsg : public BaseMessage<RequestWebAppSearchMsg> {
 public:
  std::wstring keyword;
  std::wstring deviceId;
  int callerTag = 0;  // carried back unchanged
  int platform = 0;   // 0 Android; any other value iOS
  std::wstring kindText;  // "Soft" or "Game"; anything else searches applications
  std::wstring fw;
  std::wstring imei;  // for the recommendation fallback
  bool isPad = false;
  int pageSize = 0;
  bool useSuggestion = false;   // ask the suggestion source instead of the search source
  bool mainHostVariant = false;  // the main-host forms (always with platform 0)
};

// The base's task id is not used: the worker's id is in groupTaskId.
class ResponseWebAppSearchMsg : public GroupMessage<ResponseWebAppSearchMsg> {
 public:
  std::wstring keyword;
  std::wstring deviceId;
  int callerTag = 0;
  int platform = 0;
  std::wstring kindText;  // empty when the suggestion source gave a count other than 0
  int count = 0;          // the source's count; the fallback's after a fallback
  int groupTaskId = 0;
  bool isRecommended = false;  // true for the items of the recommendation fallback
  bool isSuggestion = false;
  WebAppItem item;
};
