// Messages of the local-package update check. Each has LocalAppMsgBase as
// its second base, whose taskId names the check (cancel, answers); the
// BaseMessage taskId of a request gets the worker's new task id. Name the
// two through their bases (&LocalAppMsgBase::taskId, &BaseMessage<T>::taskId).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/BaseMessage.h"
#include "core/GroupMessage.h"
#include "install/AppUpdateItem.h"

// GetData road, copied whole into its worker. command 7 cancels the check
// named by LocalAppMsgBase::taskId.
class Requeset_AppUpdateInfoMsg : public BaseMessage<Requeset_AppUpdateInfoMsg>,
                                  public LocalAppMsgBase {
 public:
  std::wstring deviceId;
  std::wstring extraText;
  int32_t extraValue1 = 0;
  int32_t extraValue2 = 0;
  std::vector<LocalAppItemInfo> mode0Apps;  // act "404", group 0
  std::vector<LocalAppItemInfo> mode2Apps;  // act "2605", iOS only, group 2
  std::vector<LocalAppItemInfo> mode1Apps;  // act "504", iOS only, group 1
  std::vector<LocalAppItemInfo> mode3Apps;  // act "2606", iOS only, not answered
};

// GetData road, copied whole into its worker.
class Requeset_DevTypeAppUpdateInfoMsg : public BaseMessage<Requeset_DevTypeAppUpdateInfoMsg>,
                                         public LocalAppMsgBase {
 public:
  std::wstring deviceId;
  std::wstring extraText;
  int32_t mode = 0;  // UpdateCheckMode, echoed in the answers
  int32_t extraValue = 0;
  int32_t deviceType = 0;  // 0 Android, 1 iOS device, 2 iPad
  std::vector<LocalAppItemInfo> apps;
};

// The grouped answer: up to 20 records of one group per message. Its
// LocalAppMsgBase::taskId is the request's; the BaseMessage part is unused.
class Response_AppUpdateInfoMsg : public GroupMessage<Response_AppUpdateInfoMsg>,
                                  public LocalAppMsgBase {
 public:
  std::vector<AppUpdateItem> items;
};

// One reported record of the single-list check.
class Response_AppTypeAppUpdateInfoMsg : public BaseMessage<Response_AppTypeAppUpdateInfoMsg>,
                                         public LocalAppMsgBase {
 public:
  int32_t mode = 0;
  std::vector<AppUpdateItem> items;  // exactly one record
};
