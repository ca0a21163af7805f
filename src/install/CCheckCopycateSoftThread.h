// The copycat check's worker: collects the device's installed applications
// with their signing information, asks the copycat service, and reports each
// application it names in a grouped answer to the main window. No device,
// no message at all. Once the group has begun it is always closed (1122),
// also after an exception.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class CCheckCopycateSoftThread : public BaseThread {
 public:
  CCheckCopycateSoftThread(const std::string& name, int taskId, const std::wstring& deviceId);
  int Action() override;
};
