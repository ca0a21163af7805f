/*
 * Checks locally installed packages for newer versions and reports the hits to the main window, in
 * two forms. GetLocalAppUpdateInfoThread runs its queries first, each filling its own list, and
 * then sends the lists as numbered groups in batches, closed by an end message.
 * GetLocalDevTypeAppUpdateInfoThread runs one query and posts its hits one by one. Both look the
 * device up first and run inside WorkerGuard::Run, and both copy the request's
 * LocalAppMsgBase::taskId into what they send.
 */
#include "install/GetLocalAppUpdateInfoThread.h"

#include <memory>

#include "common/CStrOperation.h"
#include "core/WorkerGuard.h"
#include "device/DeviceManager.h"
#include "framework/CConfig.h"
#include "framework/Singleton.h"
#include "install/CGetAppUpdateInfo.h"
#include "win32/Kernel.h"

namespace {

constexpr size_t kRecordsPerMessage = 20;
constexpr DWORD kPauseAfterFullMs = 50;
constexpr DWORD kPauseAfterSingleMs = 50;
constexpr int kOsTypeIos = 1;

// The client for a connected device, or null when the device is gone. The
// device calls may throw CorvaneException.
std::unique_ptr<CGetAppUpdateInfo> ClientForDevice(const std::wstring& deviceId) {
  VxK2Corvane::DeviceData* device = VxK2Corvane::DeviceManager::GetInstance()->FindDevice(deviceId);
  if (device == nullptr) return nullptr;
  VxK2Corvane::DeviceInfo* info = device->GetDevInfo();
  // Missing device info is no error: the client is then set up as non-iOS and not jailbroken.
  const bool ios = info != nullptr && info->deviceType == kOsTypeIos;
  CConfig* config = CConfig::GetInstance();
  auto client = std::make_unique<CGetAppUpdateInfo>(ios, deviceId, std::wstring(config->language),
                                                    std::wstring(config->projectId));
  client->imei = device->GetDeviceIMEIWithDeamon();
  client->firmware = device->GetRomVersion();
  client->isPad = device->isPad();
  client->jailbroken = info != nullptr && info->IosJailBreakedState() != 0;
  return client;
}

}  // namespace

// The increment size is tested first and wins over the group: in group 2 a size of "1024" gives 1,
// while "0" or an empty text gives 4. Only groups other than 0 and 2 look at _free, giving 2 when
// it is set and 3 when it is 0.
int LocalUpdateStatus(int group, const AppUpdateItem& item) {
  if (!item._incrementSize.empty() && item._incrementSize != L"0") return 1;
  if (group == 0) return 0;
  if (group == 2) return 4;
  return item._free != 0 ? 2 : 3;
}

GetLocalAppUpdateInfoThread::GetLocalAppUpdateInfoThread(const std::string& name, int taskId,
                                                         const Requeset_AppUpdateInfoMsg& request)
    : BaseThread(name), request_(request) {
  this->deviceId = request.deviceId;
  this->taskId = taskId;
  flag = true;
}

// Sends the records with an update in portions of 20. With 45 hits the messages hold 20, 20 and 5
// records; with 40 they hold 20, 20 and 0, so a short or empty message closes each group.
void GetLocalAppUpdateInfoThread::SendGroup(int group, AppUpdateList& list) {
  const HWND window = Singleton::_hWnd.load();
  Response_AppUpdateInfoMsg answer;
  answer.LocalAppMsgBase::taskId = request_.LocalAppMsgBase::taskId;
  answer.BeginGroup();
  for (const AppUpdateItemPtr& item : list) {
    if (!item || !item->_hasUpdate) continue;
    item->_status = LocalUpdateStatus(group, *item);
    answer.items.push_back(*item);
    if (answer.items.size() == kRecordsPerMessage) {
      answer.SendTo(window);
      Sleep(kPauseAfterFullMs);
      // Only the records are dropped; the same answer object, with its task id, serves the next
      // portion of the group.
      answer.items.clear();
    }
  }
  answer.SendTo(window);  // the rest, also when empty
}

int GetLocalAppUpdateInfoThread::Action() {
  return WorkerGuard::Run(
      "GetLocalAppUpdateInfoThread",
      [&] {
        std::unique_ptr<CGetAppUpdateInfo> client = ClientForDevice(request_.deviceId);
        if (!client) return 0;
        AppUpdateList list0, list1, list2, list3;
        // The returned value says whether to go on, not whether the query succeeded: false means a
        // stop request was seen. An empty request list skips both the query and that check.
        auto query = [&](const std::vector<LocalAppItemInfo>& apps, AppUpdateList& list,
                         int mode) {
          if (apps.empty()) return true;
          list = CGetAppUpdateInfo::ToAppUpdateItems(apps);
          if (mode == kUpdateByIdentifier) {
            // Takes the records CheckUpdate sorts out; they are not reported.
            AppUpdateList dropped;
            client->CheckUpdate(list, dropped, mode, false);
          } else {
            client->CheckUpdateInPlace(list, mode);
          }
          return !CheckExit();
        };
        if (!query(request_.mode0Apps, list0, kUpdateByIdentifier)) return 0;
        // On other systems list1 and list2 stay empty, yet their groups are still sent below, each
        // as one empty message.
        if (client->isIos) {
          if (!query(request_.mode1Apps, list1, kUpdateGenuine)) return 0;
          if (!query(request_.mode2Apps, list2, kUpdateGenuineAll)) return 0;
          if (!query(request_.mode3Apps, list3, kUpdateIosTq)) return 0;
        }
        SendGroup(0, list0);
        SendGroup(1, list1);
        SendGroup(2, list2);
        Response_AppUpdateInfoMsg end;
        end.LocalAppMsgBase::taskId = request_.LocalAppMsgBase::taskId;
        // Must come after the last SendGroup, since it tells the window that no more groups
        // follow.
        EndGroup(Singleton::_hWnd.load(), end);
        return 0;
      },
      [] {});
}

GetLocalDevTypeAppUpdateInfoThread::GetLocalDevTypeAppUpdateInfoThread(
    const std::string& name, int taskId, const Requeset_DevTypeAppUpdateInfoMsg& request)
    : BaseThread(name), request_(request) {
  this->deviceId = request.deviceId;
  this->taskId = taskId;
  flag = true;
}

int GetLocalDevTypeAppUpdateInfoThread::Action() {
  return WorkerGuard::Run(
      "GetLocalDevTypeAppUpdateInfoThread",
      [&] {
        VxK2Corvane::DeviceData* device =
            VxK2Corvane::DeviceManager::GetInstance()->FindDevice(request_.deviceId);
        if (device == nullptr) return 0;
        AppUpdateList list = CGetAppUpdateInfo::ToSingleListUpdateItems(request_.apps);
        CConfig* config = CConfig::GetInstance();
        // Here the request's deviceType decides the kind of client, not the connected device: 0 is
        // non-iOS, 1 iOS, 2 iOS with isPad set. Only the jailbreak state is read from the device.
        CGetAppUpdateInfo client(request_.deviceType != 0, request_.deviceId,
                                 std::wstring(config->language), std::wstring(config->projectId));
        client.isPad = request_.deviceType == 2;
        VxK2Corvane::DeviceInfo* info = device->GetDevInfo();
        client.jailbroken = info != nullptr && info->IosJailBreakedState() != 0;
        AppUpdateList dropped;
        // A failed query ends the worker without a message.
        if (!client.CheckUpdate(list, dropped, request_.mode, false)) return 0;
        if (CheckExit()) return 0;
        for (const AppUpdateItemPtr& item : list) {
          if (!item || !item->_hasUpdate) continue;
          // A record flagged as updated is still skipped when both version texts are equal apart
          // from case, such as "1.0B" and "1.0b".
          if (CStrOperation::CompareUnCase(item->_oldVersion, item->_newVersion) == 0) continue;
          Response_AppTypeAppUpdateInfoMsg answer;
          answer.LocalAppMsgBase::taskId = request_.LocalAppMsgBase::taskId;
          answer.mode = request_.mode;
          answer.items.push_back(*item);
          answer.PostTo(Singleton::_hWnd.load());
          // Spaces the messages out; ten records take at least about half a second.
          Sleep(kPauseAfterSingleMs);
        }
        return 0;
      },
      [] {});
}
