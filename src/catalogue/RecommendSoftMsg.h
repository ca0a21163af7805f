// Messages of the recommendations for an installed application.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/BaseMessage.h"

// GetData road. The launcher writes the worker's task id (or the running
// worker's, for a repeated identifier) into answerTaskId.
class RequestRecommendSoftMsg : public BaseMessage<RequestRecommendSoftMsg> {
 public:
  std::wstring deviceId;
  std::wstring identifier;
  std::wstring basePath;   // icons go to "Icons" beside this file
  std::wstring url;        // the host's list address; empty: nothing is fetched
  std::wstring language;
  std::wstring projectId;  // CConfig::projectId when empty
  int32_t answerTaskId = 0;
};

// One recommended application, sent at once and, when its icon was missing,
// again after the icon step with isIconUpdate set. The BaseMessage fields
// are unused.
class ResponseInsertRecommendSoftMsg : public BaseMessage<ResponseInsertRecommendSoftMsg> {
 public:
  int32_t workerTaskId = 0;
  std::wstring deviceId;
  std::wstring identifier;
  bool isIconUpdate = false;
  std::vector<std::wstring> safetyTipsCodes;
  std::wstring id;
  std::wstring detailurl;
  std::wstring downloadurl;
  std::wstring iconurl;
  std::wstring title;
  std::wstring catename;
  std::wstring rating;
  std::wstring ratingnum;
  std::wstring cateurl;
  std::wstring downnum;
  std::wstring iconPath;
  bool trailingFlag = false;  // never set by the module
};

// The last answer of every request, success false after a failure or a stop.
class ResponseRecommendSoftMsg : public BaseMessage<ResponseRecommendSoftMsg> {
 public:
  int32_t workerTaskId = 0;
  std::wstring identifier;
  std::wstring deviceId;
  bool success = false;
};
