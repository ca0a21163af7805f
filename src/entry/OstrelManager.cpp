#include "entry/OstrelManager.h"

#include "catalogue/GetDailyAndGuessInfoThread.h"
#include "catalogue/GetHotRecommendedThread.h"
#include "catalogue/GetPreInstallRecommendSoftThread.h"
#include "catalogue/GetRankSoftsThread.h"
#include "catalogue/GetRecommandSoftsThread.h"
#include "catalogue/LoadRecommandSoftThread.h"
#include "core/Launch.h"
#include "install/GetLocalAppUpdateInfoThread.h"
#include "install/LoadDeviceAppUpdateThread.h"

OstrelManager::OstrelManager() {
  // The handler bases are attached by now; only then report available.
  m_bAvailable = true;
}

// Detached here, last declared first, while the launchers still exist; a
// delivery under way ends before its base goes.
OstrelManager::~OstrelManager() { DetachAll(); }

bool OstrelManager::Available() { return true; }

// Launchers, in index order.

bool OstrelManager::Handle(RequestRecommendSoftMsg* request) {  // 2
  return Launch::Start(
      request,
      {.prefix = "LoadRecommendSoftThread-",
       .nameBy = &RequestRecommendSoftMsg::identifier,
       .taskIdTo = &RequestRecommendSoftMsg::answerTaskId,
       .whenRunning = Launch::WhenRunning::Skip},
      [](const std::string& name, int taskId, const RequestRecommendSoftMsg& r) {
        return new LoadRecommandSoftThread(name, taskId, r.deviceId, r.basePath, r.url,
                                           r.identifier, r.language, r.projectId);
      });
}

bool OstrelManager::Handle(RequestAppUpdateMsg* request) {  // 4
  return Launch::Start(
      request,
      {.prefix = "LoadDeviceAppUpdateThread-",
       .nameBy = &RequestAppUpdateMsg::deviceId,
       .taskIdFrom = &RequestAppUpdateMsg::requestId,
       .taskIdTo = &RequestAppUpdateMsg::answerTaskId,
       .whenRunning = Launch::WhenRunning::Replace},
      [](const std::string& name, int taskId, const RequestAppUpdateMsg& r) {
        auto* worker = new LoadDeviceAppUpdateThread(name, taskId, r.deviceId, r.extraText,
                                                     r.language, r.projectId);
        worker->SetApps(r.apps);
        return worker;
      });
}

// The command and the id it names live in the second base.
bool OstrelManager::Handle(Requeset_AppUpdateInfoMsg* request) {  // 7
  using T = Requeset_AppUpdateInfoMsg;
  return Launch::Start(
      request,
      {.prefix = "GetLocalAppUpdateInfoThread-",
       .taskIdTo = &BaseMessage<T>::taskId,
       .cancel = {static_cast<int T::*>(&LocalAppMsgBase::command),
                  static_cast<int T::*>(&LocalAppMsgBase::taskId)}},
      [](const std::string& name, int taskId, const T& r) {
        return new GetLocalAppUpdateInfoThread(name, taskId, r);
      });
}

bool OstrelManager::Handle(Requeset_DevTypeAppUpdateInfoMsg* request) {  // 8
  return Launch::Start(
      request,
      {.prefix = "GetLocalAppUpdateInfoThread-",
       .taskIdTo = &BaseMessage<Requeset_DevTypeAppUpdateInfoMsg>::taskId},
      [](const std::string& name, int taskId, const Requeset_DevTypeAppUpdateInfoMsg& r) {
        return new GetLocalDevTypeAppUpdateInfoThread(name, taskId, r);
      });
}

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
