// Messages and records of the rankings and the editor picks. The texts of
// the records are the bytes of the answer as received; the host interprets
// them.
//
// A record's texts are views into its answer's bytes, which the record keeps
// alive through `answer`: copying a record (as the window's copy of an
// answer does) shares those bytes rather than copying each text. A text
// outlives its record only as a string copied from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/BaseMessage.h"
#include "web/SharedAnswer.h"

struct RankSoftItem {
  int id = 0;
  std::string_view text1, text2, text3, text4, text5, text6, text7, text8;
  VxNetResponse::SharedAnswer answer;  // the bytes the texts view
};

struct RankSoftGroup {
  std::string name;
  std::vector<RankSoftItem> items;
};

struct EditerRecommendItem {
  int id = 0;
  std::string_view text1, text2, text3, text4, text5, text6, text7, text8, text9;
  VxNetResponse::SharedAnswer answer;  // the bytes the texts view
};

// GetData road; the launcher writes the worker's task id into taskId.
class RequestGetRankSoftsInfoMsg : public BaseMessage<RequestGetRankSoftsInfoMsg> {
 public:
  std::wstring deviceId;
  bool jailbroken = false;
};

class RequestEditerRecommendInfoMsg : public BaseMessage<RequestEditerRecommendInfoMsg> {
 public:
  std::wstring deviceId;
  bool jailbroken = false;
};

// taskId is the worker's task id.
class ResponseGetRankSoftsInfoMsg : public BaseMessage<ResponseGetRankSoftsInfoMsg> {
 public:
  std::wstring deviceId;
  std::vector<RankSoftItem> softs;   // kept items of the groups named "softs"
  std::vector<RankSoftItem> others;  // kept items of every other group
};

class ResponseEditerRecommendInfoMsg : public BaseMessage<ResponseEditerRecommendInfoMsg> {
 public:
  std::wstring deviceId;
  std::vector<EditerRecommendItem> items;
};
