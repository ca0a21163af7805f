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
  if (UsesStoreHost(params, jailbroken)) {
    StoreRequest request(&http, params);
    request.Execute(L"");
    return std::move(request.result);
  }
  MainRequest request(&http, params);
  request.Execute(L"");
  return std::move(request.result);
}

// The body both workers share: fetch, let `fill` move the kept records into
// the answer, send it. A failure sends the answer with empty lists.
template <class MainRequest, class StoreRequest, class Answer, class Fill>
int RunSoftList(const char* worker, int taskId, const std::wstring& deviceId, bool jailbroken,
                Fill&& fill) {
  auto send = [&](Answer& answer) {
    answer.taskId = taskId;
    answer.deviceId = deviceId;
    answer.SendTo(Singleton::GetMainWnd());
  };
  return WorkerGuard::Run(
      worker,
      [&] {
        auto list = FetchSoftList<MainRequest, StoreRequest>(deviceId, jailbroken);
        if (!list) return 0;
        Answer answer;
        fill(*list, answer);
        send(answer);
        return 0;
      },
      [&] {
        Answer empty;
        send(empty);
      });
}

}  // namespace

SoftListThread::SoftListThread(const std::string& name, int taskId, const std::wstring& deviceId,
                               bool jailbroken)
    : BaseThread(name), jailbroken_(jailbroken) {
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

int GetRankSoftsThread::Action() {
  return RunSoftList<GetRankSofts, GetRankSoftsForGenuine, ResponseGetRankSoftsInfoMsg>(
      "GetRankSoftsThread", taskId, deviceId, jailbroken_,
      [](std::vector<RankSoftGroup>& groups, ResponseGetRankSoftsInfoMsg& answer) {
        for (RankSoftGroup& group : groups) {
          auto& list = group.name == "softs" ? answer.softs : answer.others;
          for (RankSoftItem& item : group.items) {
            if (Showable(item)) list.push_back(std::move(item));
          }
        }
      });
}

int GetRecommendSoftsByEditerThread::Action() {
  return RunSoftList<GetRecommendSoftsByEditer, GetRecommendSoftsByEditerForGenuine,
                     ResponseEditerRecommendInfoMsg>(
      "GetRecommendSoftsByEditerThread", taskId, deviceId, jailbroken_,
      [](std::vector<EditerRecommendItem>& items, ResponseEditerRecommendInfoMsg& answer) {
        for (EditerRecommendItem& item : items) {
          if (Showable(item)) answer.items.push_back(std::move(item));
        }
      });
}
