#include "install/CCheckCopycateSoftThread.h"

#include <optional>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/SafeFileName.h"
#include "core/WorkerGuard.h"
#include "device/AppManagerEx.h"
#include "device/DeviceData.h"
#include "framework/CConfig.h"
#include "framework/ReadWriteConfig.h"
#include "framework/Singleton.h"
#include "install/CopycateSoftMsg.h"
#include "install/GetPCSuiteAppCheckInfo.h"
#include "road/ServiceRoad.h"
#include "web/RequestDeviceInfoCacheMsg.h"
#include "web/W3CHttp.h"

namespace {

// "id,sign;id,sign..." of the applications installed normally (state 0), in
// the device's order; empty without the device. May throw from the device
// library.
std::string BuildDataText(const std::wstring& deviceId) {
  VxK2Corvane::DeviceData* device = ServiceRoad::FindDevice(deviceId);
  if (device == nullptr) return std::string();
  VxK2Corvane::AppManagerEx* apps = device->GetAppManagerEx();
  if (apps == nullptr) return std::string();
  std::wstring text;
  for (const std::wstring& id : apps->GetAppIds()) {
    VxK2Corvane::AppData app;
    apps->GetData(id, app);
    if (app.identifier.empty() || app.state != 0) continue;
    if (!text.empty()) text += L";";
    text += app.identifier + L"," + apps->GetAppSignInfos(app.identifier);
  }
  return CCodeOperation::WstringToString(text);
}

// The host's icon of the application, or empty. The identifier comes from
// the device library for a record the web named, so it is checked as one
// file name before it meets the folder.
std::wstring IconPath(const std::wstring& deviceId, const std::wstring& identifier) {
  GetApplicationIconSaveFolderMsg query;
  query.deviceId = deviceId;
  query.GetData();
  // The extension is added before the check, so the name is judged exactly as it will be used; a
  // refused name gives no icon.
  const std::optional<SafeFileName> name = SafeFileName::Make(identifier + L".png");
  if (!name) return std::wstring();
  const std::wstring path =
      CFileOperation::Join(CConfig::GetInstance()->appIconRootDir + query.folder + L"\\", *name);
  return CFileOperation::IsFileExist(path) ? path : std::wstring();
}

}  // namespace

CCheckCopycateSoftThread::CCheckCopycateSoftThread(const std::string& name, int taskId,
                                                   const std::wstring& deviceId)
    : BaseThread(name) {
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

int CCheckCopycateSoftThread::Action() {
  ResponseCheckCopycateSoftMsg answer;
  bool begun = false;
  bool ended = false;
  return WorkerGuard::Run(
      "CCheckCopycateSoftThread",
      [&] {
        CopycatCheckParams params;
        params.data = BuildDataText(deviceId);
        VxK2Corvane::DeviceData* device = ServiceRoad::FindDevice(deviceId);
        if (device == nullptr) return 0;

        RequestDeviceInfoCacheMsg cache;
        cache.deviceId = deviceId;
        cache.GetData();
        params.platform.assign(1, cache.info.device.platform == 0 ? '4' : '1');  // "4" or "1"
        params.fw = CCodeOperation::WstringToString(cache.info.device.fw);
        params.ispad = device->isPad() ? 1 : 0;

        VxNetResponse::W3CHttp http(true);
        GetPCSuiteAppCheckInfo request(&http, params);
        request.Execute(deviceId);
        const std::vector<CopycatCheckRecord> none;
        const std::vector<CopycatCheckRecord>& records =
            request.result.empty() ? none : request.result.front();

        answer.deviceId = deviceId;
        answer.groupTaskId = taskId;
        answer.total = static_cast<int>(records.size());
        answer.BeginGroup();
        begun = true;
        VxK2Corvane::AppManagerEx* apps = device->GetAppManagerEx();
        for (const CopycatCheckRecord& record : records) {
          VxK2Corvane::AppData app;
          if (apps != nullptr)
            apps->GetData(CCodeOperation::StringToWstring(record.identifier), app);
          if (app.identifier.empty()) continue;  // no longer on the device
          answer.item.identifier = app.identifier;
          answer.item.appText = app.appText;
          answer.item.iconPath = IconPath(deviceId, app.identifier);
          answer.item.info = CCodeOperation::StringToWstring(record.info);
          answer.item.storeText = ReadWriteConfig::GetInstance()->ReadIni(2, 3);
          answer.notMarkE = !record.markE;
          answer.markA = record.markA;
          answer.markD = record.markD;
          answer.markC = record.markC;
          answer.SendTo(Singleton::GetMainWnd());
        }
        ended = true;
        EndGroup(Singleton::GetMainWnd(), answer);
        return 0;
      },
      [&] {
        if (ended) return;
        if (!begun) {
          // Failed before the group began: the answer of a failed request.
          answer.deviceId = deviceId;
          answer.groupTaskId = taskId;
          answer.total = 0;
          answer.BeginGroup();
        }
        EndGroup(Singleton::GetMainWnd(), answer);
      });
}
