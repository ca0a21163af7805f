// The copycat check's request, its grouped answer and the host query for
// the icon folder.
#pragma once

#include <string>

#include "core/BaseMessage.h"
#include "core/GroupMessage.h"

// GetData road; the launcher writes the worker's task id into answerTaskId.
class RequestCheckCopycateSoftMsg : public BaseMessage<RequestCheckCopycateSoftMsg> {
 public:
  int answerTaskId = 0;
  std::wstring deviceId;
};

// One application the service names.
struct CopycatSoftItem {
  std::wstring identifier;
  std::wstring appText;
  std::wstring iconPath;  // empty when the host's icon folder holds none
  std::wstring info;
  std::wstring storeText;
};

// The grouped answer: 1123, one 1124 per reported application, then 1122
// carrying the message as it stands after the last one.
class ResponseCheckCopycateSoftMsg : public GroupMessage<ResponseCheckCopycateSoftMsg> {
 public:
  std::wstring deviceId;
  int total = 0;  // records in the service's answer
  int groupTaskId = 0;
  CopycatSoftItem item;
  bool notMarkE = false;
  bool markA = false;
  bool markD = false;
  bool markC = false;
};

// Asked of the host (GetData road, answered in place) for its icon folder
// of a device, below CConfig::appIconRootDir.
class GetApplicationIconSaveFolderMsg : public BaseMessage<GetApplicationIconSaveFolderMsg> {
 public:
  std::wstring deviceId;          // in
  std::wstring folder = L"None";  // out
};
