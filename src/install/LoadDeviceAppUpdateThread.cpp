#include "install/LoadDeviceAppUpdateThread.h"

#include <cwchar>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "core/WorkerGuard.h"
#include "device/DeviceManager.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "install/CGetAppUpdateInfo.h"
#include "win32/Kernel.h"

namespace {

constexpr int kDeviceAndroid = 0;
constexpr int kDeviceIos = 1;
constexpr int kKindLeftOut = 4;

bool LeftOut(const ZelApplicationItemInfo& app) {
  return app.appKind == kKindLeftOut ||
         app.identifier.find(L".K2mutiple") != std::wstring::npos ||
         app.identifier.find(L".K2multiple") != std::wstring::npos;
}

}  // namespace

LoadDeviceAppUpdateThread::LoadDeviceAppUpdateThread(const std::string& name, int requestId,
                                                     const std::wstring& deviceId,
                                                     const std::wstring& extraText,
                                                     const std::wstring& language,
                                                     const std::wstring& projectId)
    : BaseThread(name),
      extraText_(extraText),
      language_(language),
      projectId_(projectId.empty() ? std::wstring(CConfig::GetInstance()->projectId) : projectId) {
  this->deviceId = deviceId;
  this->taskId = requestId;
  flag = true;
}

void LoadDeviceAppUpdateThread::RecordUpdate(const AppUpdateItemPtr& record, int status) {
  if (!record || !record->_hasUpdate) return;
  record->_deviceStatus = status;
  bool grouped = false;
  for (AppUpdateGroup& group : groups_) {
    if (group.identifier == record->_identifier) {
      group.items.push_back(record);
      grouped = true;
      break;
    }
  }
  if (!grouped) groups_.push_back(AppUpdateGroup{record->_identifier, {record}});
  for (const AppUpdateItemPtr& known : updates_) {
    if (known->_identifier == record->_identifier) return;
  }
  updates_.push_back(record);
}

void LoadDeviceAppUpdateThread::MergeUniqueUpdates(AppUpdateList& target,
                                                   const AppUpdateList& records) {
  for (const AppUpdateItemPtr& record : records) {
    if (!record) continue;
    bool known = false;
    for (const AppUpdateItemPtr& t : target) {
      if (t->_identifier == record->_identifier) {
        known = true;
        break;
      }
    }
    if (!known) target.push_back(record);
  }
}

void LoadDeviceAppUpdateThread::WriteDeviceNeedUpdate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t date[32];
  std::swprintf(date, sizeof date / sizeof date[0], L" %04d-%02d-%02d", now.wYear, now.wMonth,
                now.wDay);
  const std::wstring value = (updates_.empty() ? L"0" : L"1") + std::wstring(date);

  RequestDeviceInfoByDeviceIDMsg query;
  query.deviceId = deviceId;
  query.GetData();
  // An empty key is refused by the file layer: no line is written then.
  CFileOperation::SetIniFileValue(std::wstring(CConfig::GetInstance()->deviceIniPath),
                                  L"DeviceNeedUpdate",
                                  CCodeOperation::StringToWstring(query.deviceKey), value);
}

int LoadDeviceAppUpdateThread::Action() {
  return WorkerGuard::Run(
      "LoadDeviceAppUpdateThread",
      [&] {
        LogHelper::GetInstance()->WriteDebug(L"LoadDeviceAppUpdateThread::Action");
        VxK2Corvane::DeviceData* device =
            VxK2Corvane::DeviceManager::GetInstance()->FindDevice(deviceId);
        if (device == nullptr) return 0;
        VxK2Corvane::DeviceInfo* info = device->GetDevInfo();
        const int deviceType = info != nullptr ? info->deviceType : -1;
        isIos_ = deviceType == kDeviceIos;

        AppUpdateList list1, list2, list3;
        for (const ZelApplicationItemInfo& app : apps_) {
          if (LeftOut(app)) continue;
          const bool ios = deviceType != kDeviceAndroid;
          list1.push_back(CGetAppUpdateInfo::MakeUpdateItem(ios, 1, app));
          list3.push_back(CGetAppUpdateInfo::MakeUpdateItem(ios, 3, app));
          list2.push_back(CGetAppUpdateInfo::MakeUpdateItem(ios, 2, app));
        }

        CGetAppUpdateInfo client(isIos_, deviceId, language_, projectId_);
        client.imei = device->GetDeviceIMEIWithDeamon();
        client.firmware = device->GetRomVersion();
        client.isPad = device->isPad();
        client.jailbroken = info != nullptr && info->IosJailBreakedState() != 0;

        if (deviceType == kDeviceAndroid) {
          AppUpdateList results;
          client.CheckUpdate(list1, results, kUpdateByIdentifier, true);
          for (const AppUpdateItemPtr& r : results) {
            if (!r || !r->_hasUpdate) continue;
            RecordUpdate(r, 0);
            if (CheckExit()) return 0;
          }
        } else if (deviceType == kDeviceIos) {
          AppUpdateList results;
          if (language_ == L"en") {
            client.CheckUpdate(list2, results, kUpdateGenuine, true);
          } else {
            client.CheckUpdate(list3, results, kUpdateGenuineAll, true);
          }
          AppUpdateList unique;
          MergeUniqueUpdates(unique, results);
          for (const AppUpdateItemPtr& r : unique) {
            RecordUpdate(r, r->_free != 0 ? 2 : 3);
            if (CheckExit()) return 0;
          }
        }

        WriteDeviceNeedUpdate();
        ResponseInsertAppUpdateMsg answer;
        answer.requestId = taskId;
        answer.deviceId = deviceId;
        answer.updateGroups = groups_;
        answer.updates = updates_;
        answer.apps = apps_;
        answer.PostTo(Singleton::_hWnd.load());
        return 0;
      },
      [] {});
}
