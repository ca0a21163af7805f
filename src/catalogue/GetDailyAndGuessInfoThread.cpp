#include "catalogue/GetDailyAndGuessInfoThread.h"

#include <utility>
#include <vector>

#include "catalogue/GetDailyAndGuessInfo.h"
#include "common/CCodeOperation.h"
#include "road/ServiceRoad.h"

namespace {

// The host shows a daily record only with its texts 1 and 2.
void KeepShowable(std::vector<DailySoftItem>& from, std::vector<DailySoftItem>& to) {
  // Kept records are moved out, which leaves gutted entries in from; the caller must not read that
  // list afterwards.
  for (DailySoftItem& item : from) {
    if (!item.text1.empty() && !item.text2.empty()) to.push_back(std::move(item));
  }
}

void MarkInto(std::vector<DailySoftItem>& from, bool secondList,
              std::vector<OneKeyCleanItem>& to) {
  for (DailySoftItem& record : from) {
    OneKeyCleanItem item;
    // Moves the whole shared part of the record through the base reference, so a field added to
    // DailySoftItem is carried over without a change here.
    static_cast<DailySoftItem&>(item) = std::move(record);
    item.secondList = secondList;
    to.push_back(std::move(item));
  }
}

}  // namespace

GetDailyAndGuessInfoThread::GetDailyAndGuessInfoThread(const std::string& name, int taskId,
                                                       const std::wstring& deviceId,
                                                       bool jailbroken)
    : BaseThread(name), jailbroken_(jailbroken) {
  this->deviceId = deviceId;
  this->taskId = taskId;
}

int GetDailyAndGuessInfoThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponseDailyAndGuessInfoMsg>(
      "GetDailyAndGuessInfoThread", Delivery::SendToMainWindow, OnFailure::EmptyAnswer,
      [&](ResponseDailyAndGuessInfoMsg& answer) {
        answer.taskId = taskId;
        answer.deviceId = deviceId;
      },
      [&](ResponseDailyAndGuessInfoMsg& answer) {
        const std::string idfs = GetInstalledAppIds(deviceId);
        VxK2Corvane::DeviceData* device = FindDevice(deviceId);
        if (device == nullptr) return false;
        const DeviceValues values = ReadDevice(*device);
        DailyQueryParams params;
        params.platform = values.platform;
        params.fw = values.fw;
        params.isipad = values.isPad;
        params.imei = CCodeOperation::ws2s(values.imei);
        params.idfs = idfs;
        DailyLists lists = FetchFrom<GetDailyAndGuessInfo, GetDailyAndGuessInfoForGenuine>(
            StoreHostForIosNotJailbroken(values.ios, jailbroken_), params);
        KeepShowable(lists.first, answer.daily);
        KeepShowable(lists.second, answer.guess);
        return true;
      });
}

GetOneKeyCleanRecommendThread::GetOneKeyCleanRecommendThread(const std::string& name,
                                                             const std::wstring& deviceId)
    : BaseThread(name) {
  this->deviceId = deviceId;
  flag = true;
}

int GetOneKeyCleanRecommendThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponseOneKeyCleanRecommendMsg>(
      "GetOneKeyCleanRecommendThread", Delivery::PostToMainWindow, OnFailure::EmptyAnswer,
      [&](ResponseOneKeyCleanRecommendMsg& answer) { answer.deviceId = deviceId; },
      [&](ResponseOneKeyCleanRecommendMsg& answer) {
        VxK2Corvane::DeviceData* device = FindDevice(deviceId);
        if (device == nullptr) return false;
        const DeviceValues values = ReadDevice(*device);
        ClearUpQueryParams params;
        params.imei = CCodeOperation::ws2s(values.imei);
        params.platform = values.platform;
        params.ispad = values.isPad ? "1" : "0";
        params.ids = JoinAppIds(device->GetAppManagerEx()->GetAppIds(), L',', IdJoin::Between);
        params.fw = values.fw;
        params.isgame = "0";
        params.fnum = "200";
        DailyLists lists = Fetch<GetRecommendSoftsForClearUp>(params);
        MarkInto(lists.first, false, answer.first);
        MarkInto(lists.second, true, answer.second);
        return true;
      });
}
