// Workers of the daily picks and of the clean-up recommendations, on the
// service road: look the device up, send its values and installed ids,
// answer once. A device that is not connected gets no request and no answer.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class GetDailyAndGuessInfoThread : public BaseThread {
 public:
  GetDailyAndGuessInfoThread(const std::string& name, int taskId, const std::wstring& deviceId,
                             bool jailbroken);
  int Action() override;

 private:
  const bool jailbroken_;
};

// At most one per device (its name carries the device id); no task id. The
// answer is posted.
class GetOneKeyCleanRecommendThread : public BaseThread {
 public:
  GetOneKeyCleanRecommendThread(const std::string& name, const std::wstring& deviceId);
  int Action() override;
};
