// Messages of the device application update check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/BaseMessage.h"
#include "install/AppUpdateItem.h"

// GetData road. The worker's task id is requestId; the launcher copies it
// into answerTaskId.
class RequestAppUpdateMsg : public BaseMessage<RequestAppUpdateMsg> {
 public:
  std::wstring deviceId;
  std::wstring extraText;
  std::vector<ZelApplicationItemInfo> apps;
  int32_t requestId = 0;
  std::wstring language;   // "lan"; on iOS "en" selects act "504"
  std::wstring projectId;  // CConfig::projectId when empty
  int32_t answerTaskId = 0;
};

// One application with updates and its records, in the order found.
struct AppUpdateGroup {
  std::wstring identifier;
  AppUpdateList items;
};

// Posted to the main window. The records are shared with the worker's lists
// and live as long as the last copy of this answer.
class ResponseInsertAppUpdateMsg : public BaseMessage<ResponseInsertAppUpdateMsg> {
 public:
  int32_t requestId = 0;
  std::wstring deviceId;
  std::vector<AppUpdateGroup> updateGroups;
  AppUpdateList updates;  // the first record of each application
  std::vector<ZelApplicationItemInfo> apps;
};

// Asks the host for its key of a device; the host fills deviceKey in place.
class RequestDeviceInfoByDeviceIDMsg : public BaseMessage<RequestDeviceInfoByDeviceIDMsg> {
 public:
  std::wstring deviceId;
  int32_t unusedNumber = 0;
  std::string deviceKey;
  std::wstring unusedText;
};
