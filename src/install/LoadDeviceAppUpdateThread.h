// Worker of the device application update check: one query for the
// device's applications, the records with an update grouped by identifier,
// a line in the device INI file, one answer posted to the main window.
// A device that is not connected gets neither line nor answer; a stop
// request seen while updates are collected ends it silently.
#pragma once

#include <string>
#include <vector>

#include "framework/BaseThread.h"
#include "install/DeviceAppUpdateMsg.h"

class LoadDeviceAppUpdateThread : public BaseThread {
 public:
  // An empty projectId becomes CConfig::projectId.
  LoadDeviceAppUpdateThread(const std::string& name, int requestId, const std::wstring& deviceId,
                            const std::wstring& extraText, const std::wstring& language,
                            const std::wstring& projectId);
  void SetApps(std::vector<ZelApplicationItemInfo> apps) { apps_ = std::move(apps); }
  int Action() override;

  // Collects one record with an update under its identifier.
  void RecordUpdate(const AppUpdateItemPtr& record, int status);
  // Appends the records whose identifier the target does not hold yet.
  static void MergeUniqueUpdates(AppUpdateList& target, const AppUpdateList& records);
  void WriteDeviceNeedUpdate();

 private:
  std::wstring extraText_;
  std::vector<AppUpdateGroup> groups_;
  AppUpdateList updates_;
  bool isIos_ = false;
  std::wstring language_;
  std::wstring projectId_;
  std::vector<ZelApplicationItemInfo> apps_;
};
