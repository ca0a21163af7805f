#include "entry/OstrelManager.h"

#include "catalogue/GetRankSoftsThread.h"
#include "catalogue/LoadRecommandSoftThread.h"
#include "content/GetBulletinThread.h"
#include "content/GetContactRecommendedThread.h"
#include "content/GetDistributorMacThread.h"
#include "content/GetIsShowQuestionHoverThread.h"
#include "content/GetPCSuiteSkinThread.h"
#include "content/LoadModuleMenuThread.h"
#include "content/LoadPcSuiteThread.h"
#include "content/SubmitQuestionResultThread.h"
#include "content/WebAdvertisementReqThread.h"
#include "core/Launch.h"
#include "framework/LogHelper.h"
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

bool OstrelManager::Handle(RequestMoudleMenuDataMsg* request) {  // 5
  return Launch::Start(
      request,
      {.prefix = "LoadModuleMenuDataThread-", .taskIdTo = &RequestMoudleMenuDataMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestMoudleMenuDataMsg& r) {
        return new LoadModuleMenuThread(name, taskId, L"", r.firstText, r.version, r.language);
      });
}

bool OstrelManager::Handle(RequestMoudleTopMenuDataMsg* request) {  // 6
  return Launch::Start(
      request,
      {.prefix = "LoadModuleTopMenuThread-",
       .taskIdTo = &RequestMoudleTopMenuDataMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestMoudleTopMenuDataMsg& r) {
        return new LoadModuleTopMenuThread(name, taskId, L"", r.version);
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

bool OstrelManager::Handle(const RequestIsShowQuestionHoverMsg* request) {  // 11
  if (request == nullptr) return true;
  Launch::Start(request, {.prefix = "GetIsShowQuestionHoverThread-"},
                [](const std::string& name, int, const RequestIsShowQuestionHoverMsg& r) {
                  return new GetIsShowQuestionHoverThread(name, r.clientVersion);
                });
  LogHelper::GetInstance()->Write(
      0, L"OstrelManager::Handle( const RequestIsShowQuestionHoverMsg* msg )问卷消息已接收");
  return true;
}

bool OstrelManager::Handle(const RequestQuestionResultMsg* request) {  // 12
  return Launch::Start(
      request, {.prefix = "SubmitQuestionResultThread-"},
      [](const std::string& name, int, const RequestQuestionResultMsg& r) {
        auto* worker = new SubmitQuestionResultThread(name);
        worker->SetParams(r.resourceType, r.resourceId, r.surveyId, r.liked, r.content,
                          r.platform, r.cuid);
        return worker;
      });
}

bool OstrelManager::Handle(const RequestBulletinInfoMsg* request) {  // 14
  return Launch::Start(
      request,
      {.prefix = "", .nameBy = Launch::NameBy::None, .taskIdFrom = Launch::TaskIdFrom::None},
      [](const std::string&, int, const RequestBulletinInfoMsg& r) {
        return new GetBulletinThread(r);
      });
}

bool OstrelManager::Handle(RequestContactRecommendedMsg* request) {  // 20
  return Launch::Start(
      request,
      {.prefix = "GetContactRecommendedThread-", .taskIdTo = &RequestContactRecommendedMsg::taskId},
      [](const std::string& name, int taskId, const RequestContactRecommendedMsg& r) {
        return new GetContactRecommendedThread(name, taskId, r.deviceId);
      });
}

bool OstrelManager::Handle(const RequestPcSuiteDataMsg* request) {  // 24
  return Launch::Start(
      request, {.prefix = "LoadPcSuiteThread-"},
      [](const std::string& name, int taskId, const RequestPcSuiteDataMsg& r) {
        return new LoadPcSuiteThread(name, taskId, r.dataUrl, r.versionUrl, r.cuid);
      });
}

bool OstrelManager::Handle(RequestGetPCSuiteSkin* request) {  // 28
  return Launch::Start(
      request,
      {.prefix = "GetPCSuiteSkinThread-",
       .taskIdTo = &RequestGetPCSuiteSkin::taskId,
       .writeTaskId = Launch::WriteTaskId::BeforeRun},
      [](const std::string& name, int, const RequestGetPCSuiteSkin& r) {
        return new GetPCSuiteSkinThread(name, r.version, r.pageIndex, r.pageSize);
      });
}

bool OstrelManager::Handle(const RequestDistributorMacMsg* request) {  // 36
  // The prefix is the iOS install-permission guide worker's.
  return Launch::Start(request, {.prefix = "CGetiOSNotAllowInstallGuidInfoThread-"},
                       [](const std::string& name, int taskId, const RequestDistributorMacMsg&) {
                         return new GetDistributorMacThread(name, taskId);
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

bool OstrelManager::Handle(const RequestWebAdvertisementMsg* request) {  // 47
  return Launch::Start(
      request,
      {.prefix = "RequestWebAdvertisementThread",
       .nameBy = Launch::NameBy::Fixed,
       .taskIdFrom = Launch::TaskIdFrom::None,
       .whenRunning = Launch::WhenRunning::Skip},
      [](const std::string&, int, const RequestWebAdvertisementMsg&) {
        return new WebAdvertisementReqThread();
      });
}
