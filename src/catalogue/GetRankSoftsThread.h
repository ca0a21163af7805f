// Workers of the rankings and the editor picks, on the service road: look
// the device up, fetch one binary answer from the main host or (iOS, not
// jailbroken) the store host, keep the items the host can show and send one answer to the main
// window. A device that is not connected gets no request and no answer.
#pragma once

#include <string>

#include "framework/BaseThread.h"

// The members both workers share, copied from the request by the launcher.
class SoftListThread : public BaseThread {
 public:
  SoftListThread(const std::string& name, int taskId, const std::wstring& deviceId,
                 bool jailbroken);

 protected:
  bool jailbroken_;
};

class GetRankSoftsThread : public SoftListThread {
 public:
  using SoftListThread::SoftListThread;
  int Action() override;
};

class GetRecommendSoftsByEditerThread : public SoftListThread {
 public:
  using SoftListThread::SoftListThread;
  int Action() override;
};
