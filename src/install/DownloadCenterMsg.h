// Messages between the module and the host's download centre, and the
// host's answer on whether a device is an iPad. The module sends each
// request with MessageCenter::GetData on a worker's thread; the host fills it
// in place before GetData returns, so the worker reads the host's values
// afterwards. The centre's notices (completion, error, removal of a task)
// come later through MessageCenter::Send, on the centre's thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/BaseMessage.h"
#include "install/NetResourceHelper.h"

class RequestIsPadMsg : public BaseMessage<RequestIsPadMsg> {
 public:
  std::wstring deviceId;  // in
  bool isPad = false;     // out, set by the host
};

// Filled by the download centre. Placed after the message base.
struct TaskCenterResultBase {
  int32_t centerResult = 0;
  int32_t centerTaskId = 0;
  std::wstring centerText;
};

// One download task for the centre; the meanings of the extra fields and of
// the result codes are the host's.
class RequestAddDownloadTaskMsg : public BaseMessage<RequestAddDownloadTaskMsg>,
                                  public TaskCenterResultBase {
 public:
  std::wstring deviceId;
  int32_t taskType = 0;  // 4 Soft, 3 Ring and Music, 1 every other module
  NetResourceItem resource;
  int32_t platformKind = -1;  // 0 Android, 1 iOS, -1 neither
  int32_t platformCode = 0;   // 512 Android, 257 iOS (258 an iPad), 257 neither
  bool passFlag = false;
  std::wstring extraText1;
  std::wstring extraText2;
  int32_t extraInt1 = 0;
  std::wstring extraText3;
  std::wstring extraText4;
  bool extraFlag = false;
  int32_t extraInt2 = 0;
  int32_t extraInt3 = 0;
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
