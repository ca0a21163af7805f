// Messages of the tutorial addresses. All three kinds come by Send, so
// nothing is written back into the requests.
#pragma once

#include <string>

#include "core/BaseMessage.h"

class RequestConnectModelTutorialMsg : public BaseMessage<RequestConnectModelTutorialMsg> {
 public:
  std::wstring cuid;  // for the cuid hook only
  std::wstring model;
  std::wstring brand;
  std::wstring fwVersion;
  int number = 0;            // returned in the answer
  std::wstring callerText;   // returned unchanged
};

class RequestUSBTutorialMsg : public BaseMessage<RequestUSBTutorialMsg> {
 public:
  std::wstring model;
  std::wstring brand;
  std::wstring fwVersion;
  int number = 0;
  std::wstring callerText;
  std::wstring cuid;
  std::wstring language;  // chooses the host family and fills "lan"
};

// Both answers have one layout: the address is empty when none was found.
class ResponseConnectModelTutorialMsg : public BaseMessage<ResponseConnectModelTutorialMsg> {
 public:
  std::wstring url;
  int number = 0;
  std::wstring callerText;
};

class ResponseUSBTutorialMsg : public BaseMessage<ResponseUSBTutorialMsg> {
 public:
  std::wstring url;
  int number = 0;
  std::wstring callerText;
};

class RequestGetDebugURL : public BaseMessage<RequestGetDebugURL> {
 public:
  std::wstring cuid;
  bool debugFlag = false;  // true: the general tutorial address with empty values
};

class ReponseGetDebugURL : public BaseMessage<ReponseGetDebugURL> {
 public:
  bool debugFlag = false;  // copied from the request
  std::wstring url;
};
