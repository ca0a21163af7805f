// Messages of the must-install page decision: the host's request (copied
// whole into the worker) and the one answer posted when the service named a
// page.
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"

// GetData road; the launcher writes the worker's task id into answerTaskId.
class RequestNeedInstallAppMsg : public BaseMessage<RequestNeedInstallAppMsg> {
 public:
  std::wstring deviceId;
  std::vector<std::wstring> ids;       // sent to the service joined by "|"
  std::vector<std::wstring> actNames;  // compared with the answer's actname
  bool IsOldUser = false;
  bool IsGreaterWeek = false;
  bool isUserSetting = false;  // true: the page is never marked to be shown
  int answerTaskId = 0;
};

// The base's fields are not used.
class ResponeNeedInstallAppMsg : public BaseMessage<ResponeNeedInstallAppMsg> {
 public:
  std::wstring deviceId;
  int workerTaskId = 0;
  bool show = false;
  std::wstring title;
  std::wstring actname;
  std::wstring url;  // the answer, lower-cased
  int tab = 1;       // 1, 2 or 3; 0 when no tab was chosen (always overwritten)
};
