#include "catalogue/GetRankSoftsThread.h"

#include <optional>
#include <utility>

#include "catalogue/GetRankSofts.h"
#include "core/WorkerGuard.h"
#include "device/DeviceManager.h"
#include "framework/Singleton.h"
#include "web/W3CHttp.h"

namespace {

// The host can show an item only with its texts 3 and 6.
template <class Item>
bool Showable(const Item& item) {
  return !item.text3.empty() && !item.text6.empty();
}

// Looks the device up and runs the variant the device and the flag select.
// Nothing when the device is not connected.
template <class MainRequest, class StoreRequest>
std::optional<decltype(MainRequest::result)> FetchSoftList(const std::wstring& deviceId,
                                                           bool jailbroken) {
  VxK2Corvane::DeviceData* device =
      VxK2Corvane::DeviceManager::GetInstance()->FindDevice(deviceId);
  if (device == nullptr) return std::nullopt;
  SoftQueryParams params = MakeSoftQueryParams(*device);
  VxNetResponse::W3CHttp http(true);
  if (UsesStoreHost(*device, jailbroken)) {
    StoreRequest request(&http, params);
    request.Execute(L"");
    return std::move(request.result);
  }
  MainRequest request(&http, params);
  request.Execute(L"");
  return std::move(request.result);
}

template <class Answer>
void SendAnswer(Answer& answer, int taskId, const std::wstring& deviceId) {
  answer.taskId = taskId;
  answer.deviceId = deviceId;
  answer.SendTo(Singleton::GetMainWnd());
}

}  // namespace

GetRankSoftsThread::GetRankSoftsThread(const std::string& name, int taskId,
                                       const std::wstring& deviceId, bool jailbroken)
    : BaseThread(name), jailbroken_(jailbroken) {
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

int GetRankSoftsThread::Action() {
  ResponseGetRankSoftsInfoMsg answer;
  return WorkerGuard::Run(
      "GetRankSoftsThread",
      [&] {
        auto groups = FetchSoftList<GetRankSofts, GetRankSoftsForGenuine>(deviceId, jailbroken_);
        if (!groups) return 0;
        for (RankSoftGroup& group : *groups) {
          auto& list = group.name == "softs" ? answer.softs : answer.others;
          for (RankSoftItem& item : group.items) {
            if (Showable(item)) list.push_back(std::move(item));
          }
        }
        SendAnswer(answer, taskId, deviceId);
        return 0;
      },
      [&] {
        ResponseGetRankSoftsInfoMsg empty;
        SendAnswer(empty, taskId, deviceId);
      });
}

GetRecommendSoftsByEditerThread::GetRecommendSoftsByEditerThread(const std::string& name,
                                                                 int taskId,
                                                                 const std::wstring& deviceId,
                                                                 bool jailbroken)
    : BaseThread(name), jailbroken_(jailbroken) {
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

int GetRecommendSoftsByEditerThread::Action() {
  ResponseEditerRecommendInfoMsg answer;
  return WorkerGuard::Run(
      "GetRecommendSoftsByEditerThread",
      [&] {
        auto items = FetchSoftList<GetRecommendSoftsByEditer, GetRecommendSoftsByEditerForGenuine>(
            deviceId, jailbroken_);
        if (!items) return 0;
        for (EditerRecommendItem& item : *items) {
          if (Showable(item)) answer.items.push_back(std::move(item));
        }
        SendAnswer(answer, taskId, deviceId);
        return 0;
      },
      [&] {
        ResponseEditerRecommendInfoMsg empty;
        SendAnswer(empty, taskId, deviceId);
      });
}
