#include "content/GetDistributorMacThread.h"

#include <map>

#include "common/CStrOperation.h"
#include "common/CSystemInfo.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/ReadWriteConfig.h"
#include "framework/Singleton.h"
#include "framework/UACManager.h"
#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

// The vector serves as an optional value: no element for a failed answer, one for a good one, so a
// marking of 0 stays distinct from a failure.
bool ParseDistributorMac(CNetStreamExport& s, std::vector<int>& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  out.push_back(s.ReadInt());
  s.EndStruct();
  return true;
}

GetDistributorMac::GetDistributorMac(VxNetResponse::IHttpInterface* http, const std::string& mac)
    : Request(http, WebHostKind::Main, L"/protocol/GetDistributorMac", ServiceRoad::Method::Get,
              ServiceRoad::ParamText(*http).Add("mac", mac).text()) {}

GetDistributorMacThread::GetDistributorMacThread(const std::string& name, int taskId)
    : BaseThread(name) {
  // Without this-> the parameter would be assigned to itself and the base member left unset.
  this->taskId = taskId;
}

int GetDistributorMacThread::Action() {
  return WorkerGuard::Run(
      "GetDistributorMacThread",
      [&] {
        const std::string mac = CStrOperation::toUpper(CSystemInfo::GetMac());
        const std::vector<int> values = ServiceRoad::Fetch<GetDistributorMac>(mac);
        if (values.empty()) return 0;
        const bool distributor = values.front() == 1;
        if (distributor) {
          // Entry 45 alone: the store keeps every other entry as its other
          // writers left it.
          int error = 0;
          ReadWriteConfig::GetInstance()->WriteIni(1, {{45, L"0"}}, error);
        }
        Singleton::GetUACManager()->WriteIniFile(CConfig::GetInstance()->distributorIniPath,
                                                 L"DistributorMac", L"IsMac",
                                                 distributor ? L"1" : L"0", false);
        return 0;
      },
      [] {});
}
