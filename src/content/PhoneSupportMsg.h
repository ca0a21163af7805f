// Messages of the support links and the support and web pictures.
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"

// Three texts as the answer stream holds them; the host interprets them.
struct SupportLinkItem {
  std::string text1, text2, text3;
};

// GetData road; the launcher writes the task id into taskId.
class RequestPhoneSupportLinkUrlInfoMsg : public BaseMessage<RequestPhoneSupportLinkUrlInfoMsg> {
 public:
  std::wstring deviceId;
  bool linkFlag = false;  // carried into the worker, not used
};

// taskId is the worker's task id.
class ResponsePhoneSupportLinkUrlInfoMsg
    : public BaseMessage<ResponsePhoneSupportLinkUrlInfoMsg> {
 public:
  std::wstring deviceId;
  std::vector<SupportLinkItem> links;  // the first group of the answer
};

// GetData road; the launcher writes the task id into taskId.
class RequestLoadPhoneSupportImageMsg : public BaseMessage<RequestLoadPhoneSupportImageMsg> {
 public:
  std::wstring callerText;  // returned unchanged
  std::wstring url;
  std::wstring imagePath;   // empty: the AppIcon folder + the URL's file name
};

class ResponseLoadPhoneSupportImageMsg : public BaseMessage<ResponseLoadPhoneSupportImageMsg> {
 public:
  std::wstring url;
  std::wstring imagePath;  // the path used; empty when no safe path could be made
  bool success = false;
  std::wstring callerText;
};

// Send road: nothing is written back.
class RequestLoadWebImageMsg : public BaseMessage<RequestLoadWebImageMsg> {
 public:
  std::wstring url;
  std::wstring imagePath;  // empty: as for the support pictures
};

class ResponseLoadWebImageMsg : public BaseMessage<ResponseLoadWebImageMsg> {
 public:
  std::wstring url;
  std::wstring imagePath;
  bool success = false;
  int number = 0;  // never filled: 0
};
