// The worker of the must-install page decision: posts the device's
// identifiers to the service, reads the tab flags, titles and activity name
// from the page URL it answers with, and posts one answer to the main window.
// No device or an empty answer: no answer. It never checks for a stop.
#pragma once

#include <string>
#include <vector>

#include "catalogue/NeedInstallAppMsg.h"
#include "device/DeviceData.h"
#include "framework/BaseThread.h"

// The value of `key` in the query of `url`: the first "&" part after the
// first "?" that begins with the key must split at "=" into exactly the key
// and one value; the value is trimmed and URL-decoded. Empty otherwise.
std::wstring ReadNeedInstallParam(const std::wstring& url, const std::wstring& key);

struct NeedInstallDecision {
  std::wstring page;  // the answer lower-cased; empty: no answer goes out
  bool show = false;
  int tab = 0;
  std::wstring title;
  std::wstring actname;
};

// The page as the decision reads it: the answer lower-cased, then widened.
std::wstring NeedInstallPage(const std::string& answer);

// The decision over the page (NeedInstallPage of the raw answer).
NeedInstallDecision DecideNeedInstall(const std::wstring& page, bool isUserSetting,
                                      const std::vector<std::wstring>& actNames);

class LoadNeedInstallAppThread : public BaseThread {
 public:
  LoadNeedInstallAppThread(const std::string& name, int taskId, RequestNeedInstallAppMsg request);
  int Action() override;

 private:
  RequestNeedInstallAppMsg request_;
  std::wstring actname_;
  std::wstring title_;
  VxK2Corvane::DeviceData* device_ = nullptr;  // the library keeps it alive
  bool show_ = false;
  int tab_ = 0;
};
