#include "content/LoadSellInfoThread.h"

#include "common/CStrOperation.h"
#include "content/GetDeviceSellInfo.h"
#include "content/SellInfoMsg.h"
#include "core/WorkerGuard.h"
#include "framework/Singleton.h"

LoadSellInfoThread::LoadSellInfoThread(const std::string& name, int taskId,
                                       const std::wstring& deviceId)
    : BaseThread(name) {
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

int LoadSellInfoThread::Action() {
  return WorkerGuard::Run(
      "LoadSellInfoThread",
      [&] {
        CGetDeviceSellInfo lookUp(serialNumber, this);
        const SellInfoRecord stored = lookUp.GetPhoneDevice();
        if (lookUp.Stopped()) return 0;  // a stop ends the run, answers still to come too
        ResponseDeviceSellInfoMsg answer;
        answer.taskId = taskId;
        answer.deviceId = deviceId;
        if (IsValidSellDate(stored.coverageEndDate)) {
          answer.coverageStartDate = stored.coverageStartDate;
          answer.coverageEndDate = stored.coverageEndDate;
        }
        answer.PostTo(Singleton::_hWnd.load());

        const SellInfoRecord site = lookUp.SNSearch();
        if (lookUp.Stopped()) return 0;
        if (IsValidSellDate(site.coverageEndDate) &&
            CStrOperation::CompareUnCase(site.hash, stored.hash) != 0) {
          answer.coverageStartDate = site.coverageStartDate;
          answer.coverageEndDate = site.coverageEndDate;
          answer.PostTo(Singleton::_hWnd.load());
          lookUp.AddPhoneDevice(site.answerText);
        }
        return 0;
      },
      [] {});
}
