#include "entry/OstrelManager.h"

#include "catalogue/GetRankSoftsThread.h"
#include "catalogue/LoadRecommandSoftThread.h"
#include "core/Launch.h"
#include "install/GetLocalAppUpdateInfoThread.h"
#include "install/GetMusicDecThread.h"
#include "install/LoadAppsyncThread.h"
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

bool OstrelManager::Handle(const RequestMusicDecMsg* request) {  // 16
  return Launch::Start(
      request, {.prefix = "GetMusicDecThread-"},
      [](const std::string& name, int taskId, const RequestMusicDecMsg& r) {
        return new GetMusicDecThread(name, r.hostText, taskId, r.deviceId, r.hostValue);
      });
}

bool OstrelManager::Handle(RequestDownloadAppsync* request) {  // 21
  return Launch::Start(
      request,
      {.prefix = "RequestDownloadAppsyncThread-",
       .taskIdTo = &RequestDownloadAppsync::requestTaskId},
      [](const std::string& name, int taskId, const RequestDownloadAppsync& r) {
        return new LoadAppsyncThread(name, taskId, r);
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
