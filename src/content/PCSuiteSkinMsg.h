// Messages and records of the client skins. The seven skin fields are the
// answer's bytes as they stand; their meaning belongs to the host.
#pragma once

#include <string>

#include "core/BaseMessage.h"

struct SkinItem {
  std::string field1, field2, field3, field4, field5, field6, field7;
};

// GetData road; the launcher writes the task id into taskId before the
// worker starts.
class RequestGetPCSuiteSkin : public BaseMessage<RequestGetPCSuiteSkin> {
 public:
  std::string version;    // "ver"
  std::string pageIndex;  // "pindex"
  std::string pageSize;   // "psize"
};

// One per skin, then one with isEnd true and every field empty. taskId
// stays 0.
class ResponseGetPCSuiteSkin : public BaseMessage<ResponseGetPCSuiteSkin> {
 public:
  std::string field1, field2, field3, field4, field5;
  bool isEnd = false;
  std::string field6, field7;
};
