// The recommended-contacts worker: asks whether the version after the one
// installed exists, downloads and unpacks it, and records it only when the
// unpack succeeded and the data file is there. One sent answer per request.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class GetContactRecommendedThread : public BaseThread {
 public:
  GetContactRecommendedThread(const std::string& name, int taskId, const std::wstring& deviceId);
  int Action() override;

  // The version query for the installed version text.
  static std::string VersionUrl(const std::wstring& installedText);

  // The package address when the answer announces exactly installed + 1
  // ("code" 0, numeric "Version", string "Url"); empty otherwise. newVersion
  // gets the announced version as decimal text.
  static std::string PackageUrl(const std::string& answer, long long installed,
                                std::wstring& newVersion);

 private:
  bool Refresh();

  std::wstring contactDeviceId_;
  int contactTaskId_;
  int installed_ = 0;
  std::wstring newVersion_;
};
