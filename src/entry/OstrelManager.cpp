#include "entry/OstrelManager.h"

#include "catalogue/GetRankSoftsThread.h"
#include "core/Launch.h"
#include "install/CCheckCopycateSoftThread.h"
#include "install/CommonBizThread.h"

OstrelManager::OstrelManager() {
  // The handler bases are attached by now; only then report available.
  m_bAvailable = true;
}

// Detached here, last declared first, while the launchers still exist; a
// delivery under way ends before its base goes.
OstrelManager::~OstrelManager() { DetachAll(); }

bool OstrelManager::Available() { return true; }

// Launchers, in index order.

bool OstrelManager::Handle(RequestQPKWhiteListMsg* request) {
  return Launch::Start(
      request, {.prefix = "CommonBizThread-", .taskIdTo = &RequestQPKWhiteListMsg::taskId},
      [](const std::string& name, int taskId, const RequestQPKWhiteListMsg& r) {
        auto* worker = new CommonBizThread(name, taskId);
        worker->bizType = BizType_Is_inQPKWhiteList;
        worker->identifier = r.identifier;
        worker->deviceId = r.deviceId;
        return worker;
      });
}

bool OstrelManager::Handle(RequestCheckCopycateSoftMsg* request) {
  return Launch::Start(
      request,
      {.prefix = "CCheckCopycateSoftThread-",
       .taskIdTo = &RequestCheckCopycateSoftMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestCheckCopycateSoftMsg& r) {
        return new CCheckCopycateSoftThread(name, taskId, r.deviceId);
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
