// Messages and records of the recommended applications and activities. The
// request carries everything the query needs; no device is looked up.
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"

// One record of the main-host answer: twelve strings as received.
struct RecommendSoftsActivityItem {
  std::string text1, text2, text3, text4, text5, text6, text7, text8, text9, text10, text11,
      text12;
};

// One record of the store-host answer, fields in wire order.
struct RecommendSoftsNoJaibreakItem {
  int number1 = 0;
  std::string text1;
  int number2 = 0;
  std::string text2, text3, text4, text5;
  int number3 = 0;
  std::string text6, text7, text8, text9;
};

struct RecommendSoftsNoJaibreakGroup {
  int number = 0;
  std::string title;
  std::vector<RecommendSoftsNoJaibreakItem> items;
};

// One item of the answer, whichever host served it.
struct RecommendSoft {
  std::wstring fieldA, fieldB;
  bool flag = false;
  std::wstring fieldC, fieldD, fieldE, fieldF, fieldG, fieldH, fieldI, fieldJ, fieldK;
};

// GetData road, copied whole into the worker; the launcher writes the
// worker's task id into answerTaskId (not the base's taskId).
class RequestRecommendSoftsMsg : public BaseMessage<RequestRecommendSoftsMsg> {
 public:
  std::wstring deviceId;
  int unusedNumber = 0;  // not read
  int platform = 0;      // 0 Android, any other value iOS
  std::wstring fw;
  std::wstring imei;
  bool unusedFlag = false;  // not read
  bool jailbroken = true;
  std::wstring ids;  // installed identifiers, one text built by the host
  std::wstring ver;  // sent by the store-host variant
  int answerTaskId = 0;
};

// The base's taskId is not set.
class ResponseRecommendSoftsMsg : public BaseMessage<ResponseRecommendSoftsMsg> {
 public:
  int workerTaskId = 0;
  std::wstring deviceId;
  int recordCount = 0;  // records of the answer's list before any was dropped
  std::vector<RecommendSoft> items;
};
