#include "entry/OstrelManager.h"

#include "catalogue/GetRankSoftsThread.h"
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

OstrelManager::OstrelManager() {
  // The handler bases are attached by now; only then report available.
  m_bAvailable = true;
}

// Detached here, last declared first, while the launchers still exist; a
// delivery under way ends before its base goes.
OstrelManager::~OstrelManager() { DetachAll(); }

bool OstrelManager::Available() { return true; }

// Launchers, in index order.

bool OstrelManager::Handle(RequestMoudleMenuDataMsg* request) {
  return Launch::Start(
      request,
      {.prefix = "LoadModuleMenuDataThread-", .taskIdTo = &RequestMoudleMenuDataMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestMoudleMenuDataMsg& r) {
        return new LoadModuleMenuThread(name, taskId, L"", r.firstText, r.version, r.language);
      });
}

bool OstrelManager::Handle(RequestMoudleTopMenuDataMsg* request) {
  return Launch::Start(
      request,
      {.prefix = "LoadModuleTopMenuThread-",
       .taskIdTo = &RequestMoudleTopMenuDataMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestMoudleTopMenuDataMsg& r) {
        return new LoadModuleTopMenuThread(name, taskId, L"", r.version);
      });
}

bool OstrelManager::Handle(const RequestIsShowQuestionHoverMsg* request) {
  if (request == nullptr) return true;
  Launch::Start(request, {.prefix = "GetIsShowQuestionHoverThread-"},
                [](const std::string& name, int, const RequestIsShowQuestionHoverMsg& r) {
                  return new GetIsShowQuestionHoverThread(name, r.clientVersion);
                });
  LogHelper::GetInstance()->Write(
      0, L"OstrelManager::Handle( const RequestIsShowQuestionHoverMsg* msg )问卷消息已接收");
  return true;
}

bool OstrelManager::Handle(const RequestQuestionResultMsg* request) {
  return Launch::Start(
      request, {.prefix = "SubmitQuestionResultThread-"},
      [](const std::string& name, int, const RequestQuestionResultMsg& r) {
        auto* worker = new SubmitQuestionResultThread(name);
        worker->SetParams(r.resourceType, r.resourceId, r.surveyId, r.liked, r.content,
                          r.platform, r.cuid);
        return worker;
      });
}

bool OstrelManager::Handle(const RequestBulletinInfoMsg* request) {
  return Launch::Start(
      request,
      {.prefix = "", .nameBy = Launch::NameBy::None, .taskIdFrom = Launch::TaskIdFrom::None},
      [](const std::string&, int, const RequestBulletinInfoMsg& r) {
        return new GetBulletinThread(r);
      });
}

bool OstrelManager::Handle(RequestContactRecommendedMsg* request) {
  return Launch::Start(
      request,
      {.prefix = "GetContactRecommendedThread-", .taskIdTo = &RequestContactRecommendedMsg::taskId},
      [](const std::string& name, int taskId, const RequestContactRecommendedMsg& r) {
        return new GetContactRecommendedThread(name, taskId, r.deviceId);
      });
}

bool OstrelManager::Handle(const RequestPcSuiteDataMsg* request) {
  return Launch::Start(
      request, {.prefix = "LoadPcSuiteThread-"},
      [](const std::string& name, int taskId, const RequestPcSuiteDataMsg& r) {
        return new LoadPcSuiteThread(name, taskId, r.dataUrl, r.versionUrl, r.cuid);
      });
}

bool OstrelManager::Handle(RequestGetPCSuiteSkin* request) {
  return Launch::Start(
      request,
      {.prefix = "GetPCSuiteSkinThread-",
       .taskIdTo = &RequestGetPCSuiteSkin::taskId,
       .writeTaskId = Launch::WriteTaskId::BeforeRun},
      [](const std::string& name, int, const RequestGetPCSuiteSkin& r) {
        return new GetPCSuiteSkinThread(name, r.version, r.pageIndex, r.pageSize);
      });
}

bool OstrelManager::Handle(const RequestDistributorMacMsg* request) {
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

bool OstrelManager::Handle(const RequestWebAdvertisementMsg* request) {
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
