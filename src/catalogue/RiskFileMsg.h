// Messages of the safety-tip file and its records.
//
// Ownership: the RiskFileItem records are made by the worker and handed over
// by pointer; the receiver of the answer owns and deletes them. Neither the
// message nor its copies ever delete them (a copy copies the pointers).
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"

struct RiskFileItem {
  std::wstring version;  // the file's "Version", the same in every item
  std::wstring code;     // the entry's "Code"
  std::wstring url;      // the entry's "Url"
};

// GetData road; the launcher writes the worker's task id into answerTaskId.
class RequestRiskFileMsg : public BaseMessage<RequestRiskFileMsg> {
 public:
  std::wstring deviceId;   // names the worker
  std::wstring localPath;  // where the file is stored
  std::wstring fileUrl;    // where it is downloaded from
  int answerTaskId = 0;
};

// The base's fields are not used.
class ResponseRiskFileMsg : public BaseMessage<ResponseRiskFileMsg> {
 public:
  int workerTaskId = 0;
  std::wstring deviceId;
  std::vector<RiskFileItem*> items;  // owned by the receiver
  bool success = false;              // a file was read
};
