// The worker of the sale look-up: posts the device-record service's dates
// at once, then asks the serial-number site and, when its record is valid
// and differs from the stored one, posts a second answer and reports the
// site's answer to the device-record service. A stop request during a
// retry wait ends the run without the answers still to come.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class LoadSellInfoThread : public BaseThread {
 public:
  LoadSellInfoThread(const std::string& name, int taskId, const std::wstring& deviceId);
  int Action() override;

  std::wstring serialNumber;  // set by the launcher before Run
};
