// Messages and records of the rankings and the editor picks. Strings of the
// records hold the bytes of the answer as received; the host interprets them.
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"

struct RankSoftItem {
  int id = 0;
  std::string text1, text2, text3, text4, text5, text6, text7, text8;
};

struct RankSoftGroup {
  std::string name;
  std::vector<RankSoftItem> items;
};

struct EditerRecommendItem {
  int id = 0;
  std::string text1, text2, text3, text4, text5, text6, text7, text8, text9;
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
