// Worker of the pre-install recommendations: look the device up, fetch the
// recommendations, download each usable icon into CConfig::iconDir and
// answer once with the items whose icon is there. Icons stay in the folder.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class GetPreInstallRecommendSoftThread : public BaseThread {
 public:
  GetPreInstallRecommendSoftThread(const std::string& name, int taskId,
                                   const std::wstring& deviceId);
  int Action() override;
};
