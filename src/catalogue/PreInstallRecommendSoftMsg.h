// Messages and records of the pre-install recommendations.
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"

// One record of the answer, fields in wire order. Texts 1, 4, 5 and 8 are
// converted from UTF-8 to GB2312 as they are read; the rest are as received.
struct PreInstallSoftItem {
  int id = 0;
  std::string text1;
  std::string text2;  // the icon's URL
  std::string text3;
  int number = 0;
  std::string text4;
  std::string text5;
  std::string text6;
  std::string text7;  // the icon's file name, without ".png"
  std::string text8;
};

struct PreInstallRecommendItem {
  std::wstring name;  // text 7
  std::wstring id;    // decimal record id
  std::wstring text1;
  std::wstring text6;
  std::wstring iconPath;  // CConfig::iconDir + name + ".png"
  std::wstring text4;
  std::wstring text8;
};

// GetData road; the launcher writes the worker's task id into answerTaskId
// (not the base's taskId).
class RequestPreInstallRecommendSoftMsg : public BaseMessage<RequestPreInstallRecommendSoftMsg> {
 public:
  std::wstring deviceId;
  int answerTaskId = 0;
};

// taskId is the worker's task id.
class ResponsePreInstallRecommendSoftMsg
    : public BaseMessage<ResponsePreInstallRecommendSoftMsg> {
 public:
  std::wstring deviceId;
  std::vector<PreInstallRecommendItem> items;  // in answer order
};
