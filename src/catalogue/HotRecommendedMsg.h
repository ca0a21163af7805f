// Messages and records of the hot recommendations. The request describes the
// device class itself; the answer is grouped (1123, one 1124 with the whole
// list, 1122) and carries the worker's task id in a field of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/BaseMessage.h"
#include "core/GroupMessage.h"

// One record of the binary answer, fields in wire order, bytes as received.
struct HotRecommendedItem {
  std::string text1;  // must be non-empty for the record to be kept
  std::string text2;
  std::string text3;
  std::string text4;  // not carried into the answer
  int number1 = 0;    // low 32 bits of the wire int64
  std::string text5;
  int number2 = 0;
  int number3 = 0;
  std::string text6;
  std::string text7;
  int number4 = 0;
  std::string text8;
  bool flag = false;  // wire byte 1 exactly
};

// The parse result; `parsed` is true only when the status was above 0 and
// the outer structure opened, so an empty or failed answer is told apart
// from a well-formed one whose records are all dropped.
struct HotRecommendedAnswer {
  bool parsed = false;
  // The reader met one of its bounds: the records read before it are kept
  // for this answer, but nothing of it may be stored.
  bool boundMet = false;
  std::vector<HotRecommendedItem> items;
};

// One item of the answer and of the cache.
struct HotRecommendedSoft {
  std::wstring text1;  // record text 1, UTF-8
  std::wstring text2;  // record text 2, local code page
  std::wstring text3;  // record text 3, UTF-8
  unsigned char spare[8] = {};
  int64_t number1 = 0;  // sign-extended record number 1
  std::wstring text4;   // record text 5 (wire field 6), UTF-8
  int number2 = 0;
  int number3 = 0;
  std::wstring text5;  // local code page
  std::wstring text6;  // local code page
  int number4 = 0;
  std::wstring text7;  // local code page
  bool flag = false;
};

// GetData road; the launcher writes the worker's task id into taskId.
class RequestHotRecommendedMsg : public BaseMessage<RequestHotRecommendedMsg> {
 public:
  std::wstring deviceId;
  int platform = 0;  // 512 Android, other non-zero iOS, 0 none given
  int echo = 0;      // copied into the answer
  std::wstring fw;   // empty when none given
  bool isipad = false;
  std::wstring resolution;
  int type = 0;
  bool jailbroken = false;
  bool isgame = false;
};

class ResponseHotRecommendedMsg : public GroupMessage<ResponseHotRecommendedMsg> {
 public:
  int groupTaskId = 0;  // the worker's task id
  std::wstring deviceId;
  int echo = 0;
  int platform = 0;  // the worker's platform after defaults
  int type = 0;
  std::vector<HotRecommendedSoft> items;
};
