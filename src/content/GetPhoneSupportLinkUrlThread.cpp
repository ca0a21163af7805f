#include "content/GetPhoneSupportLinkUrlThread.h"

#include <utility>

#include "content/GetPhoneSupportLinkUrl.h"
#include "content/PhoneSupportMsg.h"
#include "core/WorkerGuard.h"
#include "device/DeviceManager.h"
#include "framework/Singleton.h"
#include "web/W3CHttp.h"

GetPhoneSupportLinkUrlThread::GetPhoneSupportLinkUrlThread(const std::string& name, int taskId,
                                                           const std::wstring& deviceId,
                                                           bool linkFlag)
    : BaseThread(name), linkFlag_(linkFlag) {
  this->deviceId = deviceId;
  this->taskId = taskId;
}

int GetPhoneSupportLinkUrlThread::Action() {
  auto send = [&](ResponsePhoneSupportLinkUrlInfoMsg& answer) {
    answer.taskId = taskId;
    answer.deviceId = deviceId;
    answer.SendTo(Singleton::_hWnd.load());
  };
  return WorkerGuard::Run(
      "GetPhoneSupportLinkUrlThread",
      [&] {
        VxK2Corvane::DeviceData* device =
            VxK2Corvane::DeviceManager::GetInstance()->FindDevice(deviceId);
        if (device == nullptr) return 0;
        const SupportLinkQuery query = MakeSoftQueryParams(*device);
        VxNetResponse::W3CHttp http(true);
        GetPhoneSupportLinkUrl request(&http, query);
        request.Execute(L"");
        ResponsePhoneSupportLinkUrlInfoMsg answer;
        if (!request.groups.empty()) answer.links = std::move(request.groups.front());
        send(answer);
        return 0;
      },
      [&] {
        ResponsePhoneSupportLinkUrlInfoMsg empty;
        send(empty);
      });
}
