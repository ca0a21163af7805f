// Messages and records of the daily picks with guesses and of the clean-up
// recommendations: both answers are a pair of lists of the same record.
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"

// One record of the two-list answer, fields in wire order, bytes as received.
struct DailySoftItem {
  int id = 0;
  std::string text1, text2, text3, text4, text5, text6, text7;
  int number1 = 0;  // low 32 bits of the wire int64
  int number2 = 0;
  std::string text8, text9;
};

struct OneKeyCleanItem : DailySoftItem {
  bool secondList = false;  // true for the items of the answer's second list
};

struct DailyLists {
  std::vector<DailySoftItem> first;
  std::vector<DailySoftItem> second;
};

// GetData road; the launcher writes the worker's task id into taskId.
class RequestDailyAndGuessInfoMsg : public BaseMessage<RequestDailyAndGuessInfoMsg> {
 public:
  std::wstring deviceId;
  bool jailbroken = false;
};

// Send road: at most one worker per device; no task id.
class RequestOneKeyCleanRecommendMsg : public BaseMessage<RequestOneKeyCleanRecommendMsg> {
 public:
  std::wstring deviceId;
};

// taskId is the worker's task id.
class ResponseDailyAndGuessInfoMsg : public BaseMessage<ResponseDailyAndGuessInfoMsg> {
 public:
  std::wstring deviceId;
  std::vector<DailySoftItem> daily;  // first list, records with texts 1 and 2
  std::vector<DailySoftItem> guess;  // second list, the same filter
};

// Posted; carries no task id.
class ResponseOneKeyCleanRecommendMsg : public BaseMessage<ResponseOneKeyCleanRecommendMsg> {
 public:
  std::wstring deviceId;
  std::vector<OneKeyCleanItem> first;   // every record of the first list
  std::vector<OneKeyCleanItem> second;  // every record of the second list
};
