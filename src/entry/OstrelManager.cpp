#include "entry/OstrelManager.h"

#include "catalogue/GetDailyAndGuessInfoThread.h"
#include "catalogue/GetHotRecommendedThread.h"
#include "catalogue/GetPreInstallRecommendSoftThread.h"
#include "catalogue/GetRankSoftsThread.h"
#include "catalogue/GetRecommandSoftsThread.h"
#include "core/Launch.h"

OstrelManager::OstrelManager() {
  // The handler bases are attached by now; only then report available.
  m_bAvailable = true;
}

// Detached here, last declared first, while the launchers still exist; a
// delivery under way ends before its base goes.
OstrelManager::~OstrelManager() { DetachAll(); }

bool OstrelManager::Available() { return true; }

// Launchers, in index order.

bool OstrelManager::Handle(RequestHotRecommendedMsg* request) {  // 10
  return Launch::Start(
      request, {.prefix = "GetHotRecommendedThread-", .taskIdTo = &RequestHotRecommendedMsg::taskId},
      [](const std::string& name, int taskId, const RequestHotRecommendedMsg& r) {
        return new GetHotRecommendedThread(
            name, taskId,
            {r.deviceId, r.platform, r.echo, r.fw, r.isipad, r.resolution, r.type, r.jailbroken,
             r.isgame});
      });
}

bool OstrelManager::Handle(RequestRecommendSoftsMsg* request) {  // 29
  return Launch::Start(
      request,
      {.prefix = "GetRecommandSoftsThread-", .taskIdTo = &RequestRecommendSoftsMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestRecommendSoftsMsg& r) {
        return new GetRecommandSoftsThread(name, r, taskId);
      });
}

bool OstrelManager::Handle(RequestDailyAndGuessInfoMsg* request) {  // 34
  return Launch::Start(
      request,
      {.prefix = "GetDailyAndGuessInfoThread-", .taskIdTo = &RequestDailyAndGuessInfoMsg::taskId},
      [](const std::string& name, int taskId, const RequestDailyAndGuessInfoMsg& r) {
        return new GetDailyAndGuessInfoThread(name, taskId, r.deviceId, r.jailbroken);
      });
}

bool OstrelManager::Handle(const RequestOneKeyCleanRecommendMsg* request) {  // 35
  return Launch::Start(
      request,
      {.prefix = "StartOneKeyCleanRecommendThread deviceID=",
       .nameBy = &RequestOneKeyCleanRecommendMsg::deviceId,
       .taskIdFrom = Launch::TaskIdFrom::None,
       .whenRunning = Launch::WhenRunning::Skip},
      [](const std::string& name, int, const RequestOneKeyCleanRecommendMsg& r) {
        return new GetOneKeyCleanRecommendThread(name, r.deviceId);
      });
}

bool OstrelManager::Handle(RequestPreInstallRecommendSoftMsg* request) {  // 41
  return Launch::Start(
      request,
      {.prefix = "GetRecommendSoftsPreInstall-",
       .taskIdTo = &RequestPreInstallRecommendSoftMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestPreInstallRecommendSoftMsg& r) {
        return new GetPreInstallRecommendSoftThread(name, taskId, r.deviceId);
      });
}

bool OstrelManager::Handle(RequestEditerRecommendInfoMsg* request) {
  return Launch::Start(
      request,
      {.prefix = "GetRecommendSoftsByEditerThread-",
       .taskIdTo = &RequestEditerRecommendInfoMsg::taskId},
      [](const std::string& name, int taskId, const RequestEditerRecommendInfoMsg& r) {
        return new GetRecommendSoftsByEditerThread(name, taskId, r.deviceId, r.jailbroken);
      });
}

bool OstrelManager::Handle(RequestGetRankSoftsInfoMsg* request) {
  return Launch::Start(
      request,
      {.prefix = "GetRankSoftsThread-", .taskIdTo = &RequestGetRankSoftsInfoMsg::taskId},
      [](const std::string& name, int taskId, const RequestGetRankSoftsInfoMsg& r) {
        return new GetRankSoftsThread(name, taskId, r.deviceId, r.jailbroken);
      });
}
