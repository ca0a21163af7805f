// Channel download addresses of one application identifier on one device.
#pragma once

#include <cstdint>
#include <string>

#include "core/BaseMessage.h"

// Send road: nothing is written back.
class RequestGetChannelDownloadMsg : public BaseMessage<RequestGetChannelDownloadMsg> {
 public:
  std::wstring deviceId;
  std::wstring hostText1;  // the host's, not read
  std::wstring hostText2;  // the host's, not read
  std::wstring identifier;
  std::wstring hostText3;  // the host's, not read
  int32_t hostValue1 = 0;  // echoed
  int32_t hostValue2 = 0;  // echoed
};

// The base taskId is not set. Without a record only `found` (false) is
// set; the rest keep these start values.
class ResponseGetChannelDownloadMsg : public BaseMessage<ResponseGetChannelDownloadMsg> {
 public:
  std::wstring text1;
  std::wstring text2;
  int32_t value = 0;
  std::wstring text3;
  std::wstring text4;
  std::wstring deviceId;
  bool protocolVariant = false;  // the main-host variant was used
  bool found = false;
  int32_t hostValue1 = 0;
  int32_t hostValue2 = 0;
  int32_t platformCode = 0;  // of the host's cached device record
};
