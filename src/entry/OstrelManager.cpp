#include "entry/OstrelManager.h"

#include "catalogue/GetRankSoftsThread.h"
#include "catalogue/LoadNeedInstallAppThread.h"
#include "catalogue/LoadRiskFileThread.h"
#include "catalogue/SearchWebAppThread.h"
#include "catalogue/SubmitAppGradeThread.h"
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

bool OstrelManager::Handle(RequestRiskFileMsg* request) {  // 3
  return Launch::Start(
      request,
      {.prefix = "LoadRiskFileThread-",
       .nameBy = &RequestRiskFileMsg::deviceId,
       .taskIdTo = &RequestRiskFileMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestRiskFileMsg& r) {
        return new LoadRiskFileThread(name, taskId, r.deviceId, r.localPath, r.fileUrl);
      });
}

bool OstrelManager::Handle(RequestWebAppSearchMsg* request) {  // 9
  return Launch::Start(
      request,
      {.prefix = "WebAppSearch-",
       .nameBy = {&RequestWebAppSearchMsg::keyword, &RequestWebAppSearchMsg::kindText},
       .taskIdTo = &RequestWebAppSearchMsg::taskId,
       .whenRunning = Launch::WhenRunning::Replace},
      [](const std::string& name, int taskId, const RequestWebAppSearchMsg& r) {
        auto* worker = new SearchWebAppThread(name, taskId, r.deviceId);
        worker->keyword = r.keyword;
        worker->callerTag = r.callerTag;
        worker->platform = r.platform;
        worker->isPad = r.isPad;
        worker->fw = r.fw;
        worker->imei = r.imei;
        worker->pageSize = r.pageSize;
        worker->useSuggestion = r.useSuggestion;
        worker->mainHostVariant = r.mainHostVariant;
        if (r.kindText == L"Soft") worker->isSoft = true;
        if (r.kindText == L"Game") worker->isSoft = false;
        return worker;
      });
}

bool OstrelManager::Handle(RequestNeedInstallAppMsg* request) {  // 23
  return Launch::Start(
      request,
      {.prefix = "LoadNeedInstallAppThread-",
       .taskIdTo = &RequestNeedInstallAppMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestNeedInstallAppMsg& r) {
        return new LoadNeedInstallAppThread(name, taskId, r);
      });
}

bool OstrelManager::Handle(RequestAppGradeMsg* request) {  // 40
  return Launch::Start(
      request,
      {.prefix = "SubmitAppGradeThread-",
       .nameBy = &RequestAppGradeMsg::subject,
       .taskIdTo = &RequestAppGradeMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestAppGradeMsg& r) {
        auto* worker = new SubmitAppGradeThread(name, taskId, r.subject);
        worker->SetParams(r.tagText1, r.tagText2, r.gradeUrl);
        return worker;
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
