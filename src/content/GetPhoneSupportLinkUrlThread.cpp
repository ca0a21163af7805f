#include "content/GetPhoneSupportLinkUrlThread.h"

#include <utility>

#include "content/GetPhoneSupportLinkUrl.h"
#include "content/PhoneSupportMsg.h"
#include "road/ServiceRoad.h"

GetPhoneSupportLinkUrlThread::GetPhoneSupportLinkUrlThread(const std::string& name, int taskId,
                                                           const std::wstring& deviceId,
                                                           bool linkFlag)
    : BaseThread(name), linkFlag_(linkFlag) {
  this->deviceId = deviceId;
  this->taskId = taskId;
}

int GetPhoneSupportLinkUrlThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponsePhoneSupportLinkUrlInfoMsg>(
      "GetPhoneSupportLinkUrlThread", Delivery::SendToMainWindow, OnFailure::EmptyAnswer,
      [&](auto& answer) {
        answer.taskId = taskId;
        answer.deviceId = deviceId;
      },
      [&](auto& answer) {
        VxK2Corvane::DeviceData* device = FindDevice(deviceId);
        if (device == nullptr) return false;
        SupportLinkGroups groups =
            Fetch<GetPhoneSupportLinkUrl>(MakeSoftQueryParams(ReadPlatformValues(*device)));
        if (!groups.empty()) answer.links = std::move(groups.front());
        return true;
      });
}
