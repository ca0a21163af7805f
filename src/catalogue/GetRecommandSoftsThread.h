// Worker of the recommended applications and activities: takes every query
// value from its copy of the request (no device look-up), fetches from the
// main host or (not jailbroken, platform not 0) the store host and answers
// once.
#pragma once

#include <string>

#include "catalogue/RecommendSoftsMsg.h"
#include "framework/BaseThread.h"

class GetRecommandSoftsThread : public BaseThread {
 public:
  GetRecommandSoftsThread(const std::string& name, const RequestRecommendSoftsMsg& request,
                          int taskId);
  int Action() override;

 private:
  const RequestRecommendSoftsMsg request_;
};
