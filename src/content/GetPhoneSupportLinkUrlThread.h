// The worker of the support links: looks the device up, fetches the links of
// its platform and firmware and sends one answer. A device that is not
// connected gets no request and no answer.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class GetPhoneSupportLinkUrlThread : public BaseThread {
 public:
  GetPhoneSupportLinkUrlThread(const std::string& name, int taskId, const std::wstring& deviceId,
                               bool linkFlag);
  int Action() override;

 private:
  bool linkFlag_;  // carried from the request, not used
};
