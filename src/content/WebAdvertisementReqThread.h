// Keeps the web-advertisement task package up to date. A newer package is
// downloaded and unpacked into a staging folder of this worker's own under
// the package root and swapped in for "webtask\" (and "webtask.zip") only
// when it unpacked whole, holds "webtask\Config.ini" and names a safe index
// page; otherwise the old package stays. "Info" of the new configuration is
// pointed at the index page before the swap. The swap holds a process-wide
// lock (file operations only) and keeps the previous folder as
// "webtask.old" until the new one is in; a start that finds "webtask.old"
// puts it back when "webtask\" is missing and deletes it otherwise. The
// package carries no signature: only its zip entries and its index path are
// checked. At most one worker runs (the launcher's skip).
#pragma once

#include <string>

#include "framework/BaseThread.h"

class WebAdvertisementReqThread : public BaseThread {
 public:
  WebAdvertisementReqThread();
  int Action() override;

  // The version query for the package version text: "proj=8600" on family
  // A, "proj=3600" on family B, both under "/nav" on the main host.
  static std::string VersionUrl(const std::wstring& version);

  // The package address of a version answer; empty when there is nothing
  // newer (no JSON, "version" missing or 0, "url" missing or empty).
  static std::string PackageUrl(const std::string& answer);

  // Empty, or relative components ("/" and "\" both separate) each a safe
  // file name.
  static bool IndexNameIsSafe(const std::wstring& indexName);

 private:
  std::wstring version_ = L"1";
};
