#include "entry/OstrelManager.h"

#include "catalogue/GetRankSoftsThread.h"
#include "catalogue/LoadRecommandSoftThread.h"
#include "content/GetPhoneSupportLinkUrlThread.h"
#include "content/GetTutorialThreads.h"
#include "content/GuideInfoThreads.h"
#include "content/ItunesMiniVerReqThread.h"
#include "content/LoadDevicePhoneImageThread.h"
#include "content/LoadPhoneSupportImageThread.h"
#include "content/LoadSellInfoThread.h"
#include "content/LocalGuidePages.h"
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

bool OstrelManager::Handle(RequestDevicePhoneImageMsg* request) {  // 1
  return Launch::Start(
      request,
      {.prefix = "LoadDevicePhoneImageThread-",
       .nameBy = &RequestDevicePhoneImageMsg::deviceId,
       .taskIdTo = &RequestDevicePhoneImageMsg::imageTaskId},
      [](const std::string& name, int taskId, const RequestDevicePhoneImageMsg& r) {
        return new LoadDevicePhoneImageThread(name, taskId, r.deviceId, r.callerText,
                                              r.imagePath);
      });
}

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

bool OstrelManager::Handle(const RequestDeviceSellInfoMsg* request) {  // 13
  return Launch::Start(
      request,
      {.prefix = "LoadSellInfoThread-", .deviceRecord = &RequestDeviceSellInfoMsg::deviceId},
      [](const std::string& name, int taskId, const RequestDeviceSellInfoMsg& r) {
        auto* worker = new LoadSellInfoThread(name, taskId, r.deviceId);
        worker->serialNumber = r.serialNumber;
        return worker;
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

bool OstrelManager::Handle(const RequestUSBTutorialMsg* request) {  // 25
  return Launch::Start(
      request, {.prefix = "GetUSBTutorialThread-"},
      [](const std::string& name, int taskId, const RequestUSBTutorialMsg& r) {
        return new GetUSBTutorialThread(name, taskId, r.model, r.brand, r.fwVersion, r.number,
                                        r.callerText, r.cuid, r.language);
      });
}

bool OstrelManager::Handle(RequestGuidInfo* request) {  // 26
  return Launch::Start(
      request,
      {.prefix = "CGetGuideInfoThread-",
       .taskIdTo = &RequestGuidInfo::taskId,
       .writeTaskId = Launch::WriteTaskId::BeforeRun},
      [](const std::string& name, int taskId, const RequestGuidInfo& r) {
        return new CGetGuideInfoThread(name, taskId, r.deviceId, r.guideType, r.platform,
                                       r.manufacturer, r.fwVersion, r.guideFlag);
      });
}

bool OstrelManager::Handle(RequestGetGuidDeaultUrl* request) {  // 27
  return Launch::AnswerInPlace(request, [](RequestGetGuidDeaultUrl& r) {
    LocalGuidePagePath(r.pageType, r.pagePath);
  });
}

bool OstrelManager::Handle(const RequestGetDebugURL* request) {  // 30
  return Launch::Start(request, {.prefix = "GetDebugThread-"},
                       [](const std::string& name, int, const RequestGetDebugURL& r) {
                         return new GetDebugThread(name, r.debugFlag, r.cuid);
                       });
}

bool OstrelManager::Handle(const RequestConnectModelTutorialMsg* request) {  // 31
  return Launch::Start(
      request, {.prefix = "GetConnectModelTutorialThread-"},
      [](const std::string& name, int taskId, const RequestConnectModelTutorialMsg& r) {
        return new GetConnectModelTutorialThread(name, taskId, r.model, r.brand, r.fwVersion,
                                                 r.number, r.callerText, r.cuid);
      });
}

bool OstrelManager::Handle(ReuqestiOSAllowInstallMsg* request) {  // 37
  return Launch::Start(
      request,
      {.prefix = "CGetiOSNotAllowInstallGuidInfoThread-",
       .taskIdTo = &ReuqestiOSAllowInstallMsg::taskId},
      [](const std::string& name, int taskId, const ReuqestiOSAllowInstallMsg& r) {
        return new CGetiOSNotAllowInstallGuidInfoThread(name, taskId, r.fwVersion);
      });
}

bool OstrelManager::Handle(const RequestLoadWebImageMsg* request) {  // 39
  return Launch::Start(request, {.prefix = "LoadWebImageMsg-"},
                       [](const std::string& name, int, const RequestLoadWebImageMsg& r) {
                         return new LoadWebImageThread(name, r.url, r.imagePath);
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

bool OstrelManager::Handle(RequestPhoneSupportLinkUrlInfoMsg* request) {  // 44
  return Launch::Start(
      request,
      {.prefix = "GetPhoneSupportLinkUrlThread-",
       .taskIdTo = &RequestPhoneSupportLinkUrlInfoMsg::taskId},
      [](const std::string& name, int taskId, const RequestPhoneSupportLinkUrlInfoMsg& r) {
        return new GetPhoneSupportLinkUrlThread(name, taskId, r.deviceId, r.linkFlag);
      });
}

bool OstrelManager::Handle(RequestLoadPhoneSupportImageMsg* request) {  // 45
  return Launch::Start(
      request,
      {.prefix = "LoadPhoneSupportImageThread-",
       .taskIdTo = &RequestLoadPhoneSupportImageMsg::taskId},
      [](const std::string& name, int, const RequestLoadPhoneSupportImageMsg& r) {
        return new LoadPhoneSupportImageThread(name, r.url, r.imagePath, r.callerText);
      });
}

bool OstrelManager::Handle(const ResponseDeviceBaseInfoMsg* request) {  // 46
  return Launch::Start(
      request, {.prefix = "ItunesMiniVerReqThread-"},
      [](const std::string& name, int, const ResponseDeviceBaseInfoMsg& r) {
        return new ItunesMiniVerReqThread(name, r.deviceId, r.checkSelector == 1, r.fwVersion);
      });
}
