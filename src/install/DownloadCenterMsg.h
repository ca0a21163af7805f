// Messages between the module and the host's download centre, and the
// host's answer on whether a device is an iPad. The module sends each with
// MessageCenter::GetData on a worker's thread; the host fills it in place
// before GetData returns, so the worker reads the host's values afterwards.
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
