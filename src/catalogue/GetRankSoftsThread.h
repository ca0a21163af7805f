// Workers of the rankings and the editor picks: look the device up, fetch
// one binary answer from the main host or (iOS, not jailbroken) the store
// host, keep the items the host can show and send one answer to the main
// window. A device that is not connected gets no request and no answer.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class GetRankSoftsThread : public BaseThread {
 public:
  GetRankSoftsThread(const std::string& name, int taskId, const std::wstring& deviceId,
                     bool jailbroken);
  int Action() override;

 private:
  bool jailbroken_;
};

class GetRecommendSoftsByEditerThread : public BaseThread {
 public:
  GetRecommendSoftsByEditerThread(const std::string& name, int taskId,
                                  const std::wstring& deviceId, bool jailbroken);
  int Action() override;

 private:
  bool jailbroken_;
};
