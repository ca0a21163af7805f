// Worker of the recommendations for an installed application: fetch the
// list (from an address built for an iOS device, or the host's), send each
// application at once, fetch the missing icons and send those applications
// again, then the final answer. The final answer goes in every case; a stop
// request or a failure makes it success false.
#pragma once

#include <string>
#include <vector>

#include "catalogue/RecommendSoftMsg.h"
#include "device/DeviceData.h"
#include "framework/BaseThread.h"

class LoadRecommandSoftThread : public BaseThread {
 public:
  // An empty projectId becomes CConfig::projectId.
  LoadRecommandSoftThread(const std::string& name, int taskId, const std::wstring& deviceId,
                          const std::wstring& basePath, const std::wstring& url,
                          const std::wstring& identifier, const std::wstring& language,
                          const std::wstring& projectId);
  int Action() override;

 private:
  // The steps; each false after a stop request or a failure.
  bool Work();
  bool BuildListUrl(VxK2Corvane::DeviceData& device, std::wstring& url);
  bool SendList(bool builtUrl, const std::string& answer, const std::wstring& iconDir);
  bool FetchIcons(const std::wstring& iconDir);

  std::wstring basePath_;
  std::wstring url_;
  std::wstring identifier_;
  std::wstring language_;
  std::wstring projectId_;
  std::vector<ResponseInsertRecommendSoftMsg> pendingIcons_;
};
