// Messages of the AppSync add-on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into
// requestTaskId. The worker takes a copy of the whole request.
class RequestDownloadAppsync : public BaseMessage<RequestDownloadAppsync> {
 public:
  std::wstring deviceId;
  std::wstring fwVersion;  // firmware version
  std::wstring model;
  int32_t requestTaskId = 0;
};

// Delivered once per request through the message center; base taskId not
// set. debPaths: the package files found after unpacking, in number order,
// in the host's path form ("\" literals kept).
class ResponseDownloadAppsync : public BaseMessage<ResponseDownloadAppsync> {
 public:
  std::wstring deviceId;
  int32_t requestTaskId = 0;
  std::vector<std::wstring> debPaths;
};

// What the download centre writes into a RequestDownloadMsg. The second base
// of that message, after its message base.
struct DownloadMessageResultBase {
  bool success = false;
  int32_t errorCode = 0;  // kDownloadAlreadyPresent: the download is already present
  int32_t resultValue = 0;
  std::wstring resultText;
};

// The centre's error code for a download it already holds (its id in
// RequestDownloadMsg::presentTaskId).
constexpr int32_t kDownloadAlreadyPresent = 10002;

// One download handed to the centre. The meanings of the fields the module
// leaves at their defaults are the host's.
class RequestDownloadMsg : public BaseMessage<RequestDownloadMsg>,
                           public DownloadMessageResultBase {
 public:
  std::wstring url;
  std::wstring downloadText1;
  std::wstring folder;    // the download folder
  std::wstring fileName;  // the file's name without its extension
  std::wstring downloadText2;
  std::wstring downloadText3;
  std::wstring downloadText4;
  int32_t downloadKind = 2;
  std::wstring downloadText5;
  int32_t downloadInt1 = 0;
  int32_t downloadInt2 = 0;
  bool downloadFlag = false;
  std::wstring downloadText6;
  int32_t downloadTaskId = 0;  // out: the new task's id
  int32_t presentTaskId = 0;   // out: the id of the task already present
};

// The centre's notices, sent through the message center on its own thread
// once a task has ended; the module reads only downloadTaskId.
class ResponseDownloadCompleteMsg : public BaseMessage<ResponseDownloadCompleteMsg> {
 public:
  int32_t downloadTaskId = 0;
};

class ResponseDownloadErrorMsg : public BaseMessage<ResponseDownloadErrorMsg> {
 public:
  int32_t downloadTaskId = 0;
};

class ResponseDownloadRemovedMsg : public BaseMessage<ResponseDownloadRemovedMsg> {
 public:
  int32_t downloadTaskId = 0;
};
