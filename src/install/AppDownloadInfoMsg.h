// Download addresses and update notes of one application.
#pragma once

#include <cstdint>
#include <string>

#include "core/BaseMessage.h"

// GetData road, copied whole into the worker; the launcher writes the
// worker's task id into the base taskId.
class RequestGetAppDownloadInfoMsg : public BaseMessage<RequestGetAppDownloadInfoMsg> {
 public:
  std::wstring deviceId;
  int32_t supportIpa = 0;  // "supportipa"
  std::wstring platform;   // "platform"
  std::wstring fwVersion;  // "fwversion"
  std::wstring identifier;
  int32_t jailbreak = 0;  // "jb"
  std::wstring itunesId;  // "&itunesId=" when not empty
  std::wstring isPadText;  // "ispad", as it stands
};

// The base taskId is not set.
class ResponseGetAppDownloadInfoMsg : public BaseMessage<ResponseGetAppDownloadInfoMsg> {
 public:
  std::wstring deviceId;
  int32_t requestTaskId = 0;  // the worker's task id
  bool success = false;
  std::wstring downloadUrl;
  std::wstring identifier;
  std::wstring md5;
};

// GetData road, copied whole into the worker; the launcher writes the
// worker's task id into requestTaskId.
class RequestGetAppUpdateContextMsg : public BaseMessage<RequestGetAppUpdateContextMsg> {
 public:
  std::wstring deviceId;
  std::wstring contextText;  // echoed in the answer
  int32_t appId = 0;         // service id, or the iTunes id when isK2ipa is not 0
  int32_t spareInt = 0;      // not read
  int32_t isK2ipa = 0;
  int32_t requestTaskId = 0;
};

// The base taskId is not set.
class ResponseGetAppUpdateContextMsg : public BaseMessage<ResponseGetAppUpdateContextMsg> {
 public:
  std::wstring deviceId;
  int32_t requestTaskId = 0;  // the worker's task id
  std::wstring contextText;
  std::wstring info;  // the update text, line feeds written as "&lt;br/&gt;"
  int32_t percentage = 0;
};
