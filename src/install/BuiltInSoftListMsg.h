// The built-in list asked through the message center: kind 33, answered in
// place inside the host's GetData call (the fetch runs on the host's thread).
#pragma once

#include <string>
#include <vector>

#include "core/BaseMessage.h"
#include "install/AppUpdateItem.h"

class RequestGetBuiltInSoftListMsg : public BaseMessage<RequestGetBuiltInSoftListMsg> {
 public:
  std::wstring fw;
  std::wstring platform;
  std::wstring identifiers;
  std::vector<ZelApplicationItemInfo> apps;  // in and out: the built-in ones marked
};
