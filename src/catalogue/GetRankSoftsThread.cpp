#include "catalogue/GetRankSoftsThread.h"

#include <utility>
#include <vector>

#include "catalogue/GetRankSofts.h"
#include "road/ServiceRoad.h"

namespace {

using ServiceRoad::HostClass;

// The host can show an item only with its texts 3 and 6.
template <class Item>
bool Showable(const Item& item) {
  return !item.text3.empty() && !item.text6.empty();
}

// The body both workers share: look the device up, fetch from the class the
// device and the flag select, let `fill` move the kept records into the
// answer and send it. No device, no answer; a failure sends empty lists.
template <class MainRequest, class StoreRequest, class Msg, class Fill>
int RunSoftList(const char* worker, int taskId, const std::wstring& deviceId, bool jailbroken,
                Fill&& fill) {
  return ServiceRoad::Answer<Msg>(
      worker, ServiceRoad::Delivery::SendToMainWindow, ServiceRoad::OnFailure::EmptyAnswer,
      [&](Msg& answer) {
        answer.taskId = taskId;
        answer.deviceId = deviceId;
      },
      [&](Msg& answer) {
        VxK2Corvane::DeviceData* device = ServiceRoad::FindDevice(deviceId);
        if (device == nullptr) return false;
        const ServiceRoad::DeviceValues values = ServiceRoad::ReadDevice(*device);
        const HostClass hostClass =
            ServiceRoad::StoreHostForIosNotJailbroken(values.ios, jailbroken);
        auto list = ServiceRoad::FetchFrom<MainRequest, StoreRequest>(
            hostClass, MakeSoftQueryParams(values));
        fill(list, answer);
        return true;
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
