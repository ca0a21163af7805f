// The minimum iTunes version check, started by the host's device answer:
// when the device's firmware is newer than 7.0 and the installed iTunes is
// older than the minimum (from the web, else from the host, else
// "12.2.0.0"), one ResponseItunesMiniVerReqMsg is sent to the main window.
#pragma once

#include <string>

#include "framework/BaseThread.h"

// The minimum when neither the web nor the host names one.
extern const wchar_t kBuiltInItunesMiniVersion[];  // "12.2.0.0"

class ItunesMiniVerReqThread : public BaseThread {
 public:
  // Sets none of the base's device id, task id or flag.
  ItunesMiniVerReqThread(const std::string& name, const std::wstring& deviceId, bool check,
                         const std::wstring& fwVersion);
  int Action() override;

 private:
  std::wstring deviceId_;
  bool check_;
  std::wstring fwVersion_;
};
