/*
 * Turns each incoming request into work. All but two launchers hand Launch::Start the request, a
 * set of options and a small factory that builds the worker for that message from the name and
 * task id passed to it. The options say how the worker is named, which request field takes the
 * task id and what to do about a worker already running. The factories capture nothing, so what
 * they give a worker comes from the request, the name, the id or a constant. The other two
 * launchers build no worker and write their answer into the request. Requests taken by const
 * pointer name no field for the task id, because nothing can be written back to them.
 */
#include "entry/OstrelManager.h"

#include "catalogue/GetDailyAndGuessInfoThread.h"
#include "catalogue/GetHotRecommendedThread.h"
#include "catalogue/GetPreInstallRecommendSoftThread.h"
#include "catalogue/GetRankSoftsThread.h"
#include "catalogue/GetRecommandSoftsThread.h"
#include "catalogue/LoadNeedInstallAppThread.h"
#include "catalogue/LoadRecommandSoftThread.h"
#include "catalogue/LoadRiskFileThread.h"
#include "catalogue/SearchWebAppThread.h"
#include "catalogue/SubmitAppGradeThread.h"
#include "content/GetBulletinThread.h"
#include "content/GetContactRecommendedThread.h"
#include "content/GetDistributorMacThread.h"
#include "content/GetIsShowQuestionHoverThread.h"
#include "content/GetPCSuiteSkinThread.h"
#include "content/GetPhoneSupportLinkUrlThread.h"
#include "content/GetTutorialThreads.h"
#include "content/GuideInfoThreads.h"
#include "content/ItunesMiniVerReqThread.h"
#include "content/LoadDevicePhoneImageThread.h"
#include "content/LoadModuleMenuThread.h"
#include "content/LoadPcSuiteThread.h"
#include "content/LoadPhoneSupportImageThread.h"
#include "content/LoadSellInfoThread.h"
#include "content/LocalGuidePages.h"
#include "content/SubmitQuestionResultThread.h"
#include "content/WebAdvertisementReqThread.h"
#include "core/Launch.h"
#include "framework/LogHelper.h"
#include "install/CCheckCopycateSoftThread.h"
#include "install/CommonBizThread.h"
#include "install/GetAppDownloadInfoThread.h"
#include "install/GetAppUpdateContextThread.h"
#include "install/GetBatchDownloadContextThread.h"
#include "install/GetChannelDownloadThread.h"
#include "install/GetLocalAppUpdateInfoThread.h"
#include "install/GetMusicDecThread.h"
#include "install/LoadAppsyncThread.h"
#include "install/LoadDeviceAppUpdateThread.h"
#include "install/LoadSkipUrlThread.h"
#include "install/OstrelDataHelper.h"

OstrelManager::OstrelManager() {
  // The handler bases are attached by now; only then report available.
  m_bAvailable = true;
}

// Detached here, last declared first, while the launchers still exist; a
// delivery under way ends before its base goes.
OstrelManager::~OstrelManager() { DetachAll(); }

// Does not read m_bAvailable, so the value set in the constructor has no influence on this answer.
bool OstrelManager::Available() { return true; }

// Launchers, in index order.

bool OstrelManager::Handle(RequestDevicePhoneImageMsg* request) {  // 1
  // Designated initialisers must follow the order in which the options struct declares its fields,
  // so an option put in the wrong place does not compile, and one left out keeps its default.
  // Naming by deviceId means that two image requests for one device lead to the same worker name.
  return Launch::Start(
      request,
      {.prefix = "LoadDevicePhoneImageThread-",
       .nameBy = &RequestDevicePhoneImageMsg::deviceId,
       .taskIdTo = &RequestDevicePhoneImageMsg::imageTaskId},
      [](const std::string& name, int taskId, const RequestDevicePhoneImageMsg& r) {
        // The factory sees the request as const and only reads from it; imageTaskId is named in
        // the options instead, so storing the id is left to Start.
        return new LoadDevicePhoneImageThread(name, taskId, r.deviceId, r.callerText,
                                              r.imagePath);
      });
}

bool OstrelManager::Handle(RequestRecommendSoftMsg* request) {  // 2
  // The name is taken from the identifier and not from the device. Two devices asking for the same
  // identifier therefore share a name, and the Skip choice for a running worker has to be read
  // with that in mind.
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

bool OstrelManager::Handle(RequestRiskFileMsg* request) {  // 3
  // Named by device, but with no whenRunning choice, unlike the recommendation launcher above, so
  // the default of the options applies when the same device asks again.
  return Launch::Start(
      request,
      {.prefix = "LoadRiskFileThread-",
       .nameBy = &RequestRiskFileMsg::deviceId,
       .taskIdTo = &RequestRiskFileMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestRiskFileMsg& r) {
        return new LoadRiskFileThread(name, taskId, r.deviceId, r.localPath, r.fileUrl);
      });
}

bool OstrelManager::Handle(RequestAppUpdateMsg* request) {  // 4
  // The task id comes from the caller's requestId and goes to answerTaskId, two separate fields of
  // the same message. Replace is chosen here, where a new request for a device carries its own app
  // list, which a worker started for an earlier request would not have.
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
        // The app list is not a constructor argument. It must be set before the factory returns,
        // because Start receives the worker only then and may run it from that moment on.
        worker->SetApps(r.apps);
        return worker;
      });
}

bool OstrelManager::Handle(RequestMoudleMenuDataMsg* request) {  // 5
  return Launch::Start(
      request,
      {.prefix = "LoadModuleMenuDataThread-", .taskIdTo = &RequestMoudleMenuDataMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestMoudleMenuDataMsg& r) {
        // The third argument is a constant because the factory takes no value for it from the
        // message; firstText belongs in the fourth place. Both are text, so swapping them would
        // probably go unnoticed when compiling.
        return new LoadModuleMenuThread(name, taskId, L"", r.firstText, r.version, r.language);
      });
}

bool OstrelManager::Handle(RequestMoudleTopMenuDataMsg* request) {  // 6
  return Launch::Start(
      request,
      {.prefix = "LoadModuleTopMenuThread-",
       .taskIdTo = &RequestMoudleTopMenuDataMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestMoudleTopMenuDataMsg& r) {
        // Same constant in third place as for the module menu, but this worker takes only the
        // version after it, with no firstText or language.
        return new LoadModuleTopMenuThread(name, taskId, L"", r.version);
      });
}

// The command and the id it names live in the second base.
bool OstrelManager::Handle(Requeset_AppUpdateInfoMsg* request) {  // 7
  using T = Requeset_AppUpdateInfoMsg;
  // The id fields are named through their bases because BaseMessage and LocalAppMsgBase each have
  // a taskId: the new worker's id goes to the first, while the cancel pair points at the command
  // and the id in the second. Mixing them up would confuse the worker being started with the one
  // the command refers to. The casts turn pointers to members of LocalAppMsgBase into pointers to
  // members of the message, which the language allows only while that base is unambiguous and not
  // virtual.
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
  // Uses the same name prefix as launcher 7 but builds a different worker class, so a prefix seen
  // in a thread name does not tell the two kinds apart. No cancel pair is given, so this message
  // can only ask for new work.
  return Launch::Start(
      request,
      {.prefix = "GetLocalAppUpdateInfoThread-",
       .taskIdTo = &BaseMessage<Requeset_DevTypeAppUpdateInfoMsg>::taskId},
      [](const std::string& name, int taskId, const Requeset_DevTypeAppUpdateInfoMsg& r) {
        return new GetLocalDevTypeAppUpdateInfoThread(name, taskId, r);
      });
}

bool OstrelManager::Handle(RequestWebAppSearchMsg* request) {  // 9
  // Keyword and kindText together form the key, so a search for "chess" as Soft and one for
  // "chess" as Game are named differently and Replace treats them as separate work. The device is
  // not in the key: the same search from a second device has the same name as the first.
  return Launch::Start(
      request,
      {.prefix = "WebAppSearch-",
       .nameBy = {&RequestWebAppSearchMsg::keyword, &RequestWebAppSearchMsg::kindText},
       .taskIdTo = &RequestWebAppSearchMsg::taskId,
       .whenRunning = Launch::WhenRunning::Replace},
      [](const std::string& name, int taskId, const RequestWebAppSearchMsg& r) {
        // The constructor takes only the identity of the work; the search settings are plain
        // fields filled in below. A setting added to the message has to be copied here too, or the
        // worker keeps its own default without any error.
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
        // Only the exact texts Soft and Game change the flag. With another text, such as "soft" in
        // lower case or an empty one, neither line applies and isSoft stays as the worker
        // initialised it.
        if (r.kindText == L"Soft") worker->isSoft = true;
        if (r.kindText == L"Game") worker->isSoft = false;
        return worker;
      });
}

bool OstrelManager::Handle(RequestHotRecommendedMsg* request) {  // 10
  return Launch::Start(
      request, {.prefix = "GetHotRecommendedThread-", .taskIdTo = &RequestHotRecommendedMsg::taskId},
      [](const std::string& name, int taskId, const RequestHotRecommendedMsg& r) {
        // The braced values are matched by position, not by name. Several neighbours are of
        // similar kind, such as jailbroken and isgame at the end, so a changed order could compile
        // and still give the worker wrong data.
        return new GetHotRecommendedThread(
            name, taskId,
            {r.deviceId, r.platform, r.echo, r.fw, r.isipad, r.resolution, r.type, r.jailbroken,
             r.isgame});
      });
}

bool OstrelManager::Handle(const RequestIsShowQuestionHoverMsg* request) {  // 11
  // Checked here, ahead of Start, so that the log line below is written only for a real request.
  // The other launchers leave the null case to Launch.
  if (request == nullptr) return true;
  Launch::Start(request, {.prefix = "GetIsShowQuestionHoverThread-"},
                [](const std::string& name, int, const RequestIsShowQuestionHoverMsg& r) {
                  return new GetIsShowQuestionHoverThread(name, r.clientVersion);
                });
  // Records that the message arrived, not that a worker was started: the result of Start is
  // dropped, and both this line and the returned true follow whatever it was.
  LogHelper::GetInstance()->Write(
      0, L"OstrelManager::Handle( const RequestIsShowQuestionHoverMsg* msg )问卷消息已接收");
  return true;
}

bool OstrelManager::Handle(const RequestQuestionResultMsg* request) {  // 12
  return Launch::Start(
      request, {.prefix = "SubmitQuestionResultThread-"},
      [](const std::string& name, int, const RequestQuestionResultMsg& r) {
        // Only the name goes to the constructor and the task id is ignored; the answers to the
        // questionnaire follow through SetParams, before Start can run the worker. SetParams
        // matches by position, with the resource type and id ahead of the survey id.
        auto* worker = new SubmitQuestionResultThread(name);
        worker->SetParams(r.resourceType, r.resourceId, r.surveyId, r.liked, r.content,
                          r.platform, r.cuid);
        return worker;
      });
}

bool OstrelManager::Handle(const RequestDeviceSellInfoMsg* request) {  // 13
  // The device id is given as deviceRecord and not as nameBy, so here it serves a different option
  // from the one used by launchers that name their worker after the device.
  return Launch::Start(
      request,
      {.prefix = "LoadSellInfoThread-", .deviceRecord = &RequestDeviceSellInfoMsg::deviceId},
      [](const std::string& name, int taskId, const RequestDeviceSellInfoMsg& r) {
        auto* worker = new LoadSellInfoThread(name, taskId, r.deviceId);
        // Set as a field after construction, so it has to happen before the factory hands the
        // worker over.
        worker->serialNumber = r.serialNumber;
        return worker;
      });
}

bool OstrelManager::Handle(const RequestBulletinInfoMsg* request) {  // 14
  // Name and task id are both switched off, which fits the factory: it ignores the two arguments
  // and builds the worker from the message alone. A worker that needed either would need these
  // options changed first.
  return Launch::Start(
      request,
      {.prefix = "", .nameBy = Launch::NameBy::None, .taskIdFrom = Launch::TaskIdFrom::None},
      [](const std::string&, int, const RequestBulletinInfoMsg& r) {
        return new GetBulletinThread(r);
      });
}

bool OstrelManager::Handle(RequestQPKWhiteListMsg* request) {  // 15
  return Launch::Start(
      request, {.prefix = "CommonBizThread-", .taskIdTo = &RequestQPKWhiteListMsg::taskId},
      [](const std::string& name, int taskId, const RequestQPKWhiteListMsg& r) {
        // CommonBizThread is a general worker whose job is picked by bizType, so the type must be
        // set along with the fields that job uses. A further job of this kind could reuse the
        // class with another type value.
        auto* worker = new CommonBizThread(name, taskId);
        worker->bizType = BizType_Is_inQPKWhiteList;
        worker->identifier = r.identifier;
        worker->deviceId = r.deviceId;
        return worker;
      });
}

bool OstrelManager::Handle(const RequestMusicDecMsg* request) {  // 16
  return Launch::Start(
      request, {.prefix = "GetMusicDecThread-"},
      [](const std::string& name, int taskId, const RequestMusicDecMsg& r) {
        // The argument order differs from most workers: hostText stands between the name and the
        // task id, and hostValue comes last.
        return new GetMusicDecThread(name, r.hostText, taskId, r.deviceId, r.hostValue);
      });
}

bool OstrelManager::Handle(RequestSkipUrlMsg* request) {  // 17
  return Launch::Start(
      request, {.prefix = "LoadSkipUrlThread-", .taskIdTo = &RequestSkipUrlMsg::requestTaskId},
      [](const std::string& name, int taskId, const RequestSkipUrlMsg& r) {
        // The whole request is passed on instead of chosen fields, so a field added to the message
        // reaches the constructor without a change here.
        return new LoadSkipUrlThread(name, taskId, r);
      });
}

bool OstrelManager::Handle(RequestGetAppUpdateContextMsg* request) {  // 18
  return Launch::Start(
      request,
      {.prefix = "GetAppUpdateContextThread-",
       .taskIdTo = &RequestGetAppUpdateContextMsg::requestTaskId},
      [](const std::string& name, int taskId, const RequestGetAppUpdateContextMsg& r) {
        return new GetAppUpdateContextThread(name, taskId, r);
      });
}

bool OstrelManager::Handle(RequestBatchDownloadMsg* request) {  // 19
  return Launch::Start(
      request,
      {.prefix = "GetBatchDownloadContextThread-",
       .taskIdTo = &RequestBatchDownloadMsg::requestTaskId},
      [](const std::string& name, int taskId, const RequestBatchDownloadMsg& r) {
        // Three texts follow one another after the device id, in the order list address, platform
        // name, context text; keep that order, since the compiler may not notice a swap.
        return new GetBatchDownloadContextThread(name, taskId, r.deviceId, r.listUrl,
                                                 r.platformName, r.contextText, r.passFlag);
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

bool OstrelManager::Handle(RequestDownloadAppsync* request) {  // 21
  // This prefix is used by launcher 22 as well. Neither gives a nameBy, so the task id is what
  // tells their workers apart by name.
  return Launch::Start(
      request,
      {.prefix = "RequestDownloadAppsyncThread-",
       .taskIdTo = &RequestDownloadAppsync::requestTaskId},
      [](const std::string& name, int taskId, const RequestDownloadAppsync& r) {
        return new LoadAppsyncThread(name, taskId, r);
      });
}

bool OstrelManager::Handle(RequestGetAppDownloadInfoMsg* request) {  // 22
  // Shares its name prefix with the AppSync worker.
  return Launch::Start(
      request,
      {.prefix = "RequestDownloadAppsyncThread-", .taskIdTo = &RequestGetAppDownloadInfoMsg::taskId},
      [](const std::string& name, int taskId, const RequestGetAppDownloadInfoMsg& r) {
        return new GetAppDownloadInfoThread(name, taskId, r);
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

bool OstrelManager::Handle(const RequestPcSuiteDataMsg* request) {  // 24
  // The request is const, so the caller gets no task id back, but the worker is still given one.
  return Launch::Start(
      request, {.prefix = "LoadPcSuiteThread-"},
      [](const std::string& name, int taskId, const RequestPcSuiteDataMsg& r) {
        return new LoadPcSuiteThread(name, taskId, r.dataUrl, r.versionUrl, r.cuid);
      });
}

bool OstrelManager::Handle(const RequestUSBTutorialMsg* request) {  // 25
  return Launch::Start(
      request, {.prefix = "GetUSBTutorialThread-"},
      [](const std::string& name, int taskId, const RequestUSBTutorialMsg& r) {
        // The arguments match those of the connect-model tutorial worker, launcher 31, up to cuid;
        // this one takes the language in addition. A change to the shared fields probably concerns
        // both launchers.
        return new GetUSBTutorialThread(name, taskId, r.model, r.brand, r.fwVersion, r.number,
                                        r.callerText, r.cuid, r.language);
      });
}

bool OstrelManager::Handle(RequestGuidInfo* request) {  // 26
  // BeforeRun asks for the task id to be stored in the request before the worker runs, so the
  // field is filled even if the worker finishes very quickly.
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
  // The lambda takes the request by non-const reference, unlike the factories, because its result
  // belongs in the request: pageType selects the page and pagePath receives the path. No name,
  // task id or worker is involved.
  return Launch::AnswerInPlace(request, [](RequestGetGuidDeaultUrl& r) {
    LocalGuidePagePath(r.pageType, r.pagePath);
  });
}

bool OstrelManager::Handle(RequestGetPCSuiteSkin* request) {  // 28
  // The task id is written to the request before the run, as for the guide launcher, although the
  // factory ignores it: this worker gets only its name, the version and the page to fetch.
  return Launch::Start(
      request,
      {.prefix = "GetPCSuiteSkinThread-",
       .taskIdTo = &RequestGetPCSuiteSkin::taskId,
       .writeTaskId = Launch::WriteTaskId::BeforeRun},
      [](const std::string& name, int, const RequestGetPCSuiteSkin& r) {
        return new GetPCSuiteSkinThread(name, r.version, r.pageIndex, r.pageSize);
      });
}

bool OstrelManager::Handle(RequestRecommendSoftsMsg* request) {  // 29
  return Launch::Start(
      request,
      {.prefix = "GetRecommandSoftsThread-", .taskIdTo = &RequestRecommendSoftsMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestRecommendSoftsMsg& r) {
        // The request comes before the task id here, the reverse of the other workers that take a
        // whole request and an id.
        return new GetRecommandSoftsThread(name, r, taskId);
      });
}

bool OstrelManager::Handle(const RequestGetDebugURL* request) {  // 30
  return Launch::Start(request, {.prefix = "GetDebugThread-"},
                       [](const std::string& name, int, const RequestGetDebugURL& r) {
                         // The task id is dropped; the worker gets its name, the flag and the cuid
                         // only.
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

bool OstrelManager::Handle(RequestCheckCopycateSoftMsg* request) {  // 32
  return Launch::Start(
      request,
      {.prefix = "CCheckCopycateSoftThread-",
       .taskIdTo = &RequestCheckCopycateSoftMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestCheckCopycateSoftMsg& r) {
        // Only the device id is taken from the request, so the worker has to obtain the list of
        // apps to check by itself.
        return new CCheckCopycateSoftThread(name, taskId, r.deviceId);
      });
}

bool OstrelManager::Handle(RequestGetBuiltInSoftListMsg* request) {  // 33
  return Launch::AnswerInPlace(request, [](RequestGetBuiltInSoftListMsg& r) {
    // The apps field is input and output at once. The matching call gets the caller's list, and
    // its result then replaces that list, so a caller that still needs the original must keep a
    // copy before asking.
    r.apps = MatchBuiltInSoftList(r.apps, r.identifiers, r.fw, r.platform);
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
  // One name per device and no task id: for a device called A1 the name is the prefix, ending in
  // deviceID=, followed by A1. A second request for A1 meets Skip if the first worker is still
  // there, while another device has a name of its own.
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

bool OstrelManager::Handle(const RequestDistributorMacMsg* request) {  // 36
  // The prefix is the iOS install-permission guide worker's.
  return Launch::Start(request, {.prefix = "CGetiOSNotAllowInstallGuidInfoThread-"},
                       [](const std::string& name, int taskId, const RequestDistributorMacMsg&) {
                         // The message parameter is unnamed because nothing in it is used; the
                         // request acts only as a trigger, and the worker gets just a name and an
                         // id.
                         return new GetDistributorMacThread(name, taskId);
                       });
}

bool OstrelManager::Handle(ReuqestiOSAllowInstallMsg* request) {  // 37
  // Shares its prefix with launcher 36, and again the task id keeps the names distinct. Here the
  // id also goes back to the caller through taskId.
  return Launch::Start(
      request,
      {.prefix = "CGetiOSNotAllowInstallGuidInfoThread-",
       .taskIdTo = &ReuqestiOSAllowInstallMsg::taskId},
      [](const std::string& name, int taskId, const ReuqestiOSAllowInstallMsg& r) {
        return new CGetiOSNotAllowInstallGuidInfoThread(name, taskId, r.fwVersion);
      });
}

bool OstrelManager::Handle(const RequestGetChannelDownloadMsg* request) {  // 38
  // The task id only names the worker.
  return Launch::Start(request, {.prefix = "GetChannelDownloadThread-"},
                       [](const std::string& name, int, const RequestGetChannelDownloadMsg& r) {
                         return new GetChannelDownloadThread(name, r.deviceId, r.identifier,
                                                             r.hostValue1, r.hostValue2);
                       });
}

bool OstrelManager::Handle(const RequestLoadWebImageMsg* request) {  // 39
  return Launch::Start(request, {.prefix = "LoadWebImageMsg-"},
                       [](const std::string& name, int, const RequestLoadWebImageMsg& r) {
                         // Address first, target path second; both come straight from the message
                         // and the task id is not passed on.
                         return new LoadWebImageThread(name, r.url, r.imagePath);
                       });
}

bool OstrelManager::Handle(RequestAppGradeMsg* request) {  // 40
  // Named by subject, so grading the same subject twice gives the same name even with different
  // texts. No whenRunning choice is made, so the default decides what happens then. The task id is
  // still reported through answerTaskId.
  return Launch::Start(
      request,
      {.prefix = "SubmitAppGradeThread-",
       .nameBy = &RequestAppGradeMsg::subject,
       .taskIdTo = &RequestAppGradeMsg::answerTaskId},
      [](const std::string& name, int taskId, const RequestAppGradeMsg& r) {
        auto* worker = new SubmitAppGradeThread(name, taskId, r.subject);
        // The texts and the address are added after construction and must be in place before the
        // worker is returned to Start.
        worker->SetParams(r.tagText1, r.tagText2, r.gradeUrl);
        return worker;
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

// Number 42 in the base list of the header.
bool OstrelManager::Handle(RequestEditerRecommendInfoMsg* request) {
  return Launch::Start(
      request,
      {.prefix = "GetRecommendSoftsByEditerThread-",
       .taskIdTo = &RequestEditerRecommendInfoMsg::taskId},
      [](const std::string& name, int taskId, const RequestEditerRecommendInfoMsg& r) {
        return new GetRecommendSoftsByEditerThread(name, taskId, r.deviceId, r.jailbroken);
      });
}

// Number 43 in the base list. Like launcher 42 it passes on the device id and the jailbroken flag,
// but to a different worker.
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
        // The caller gets the task id through the request, but the worker is not given it as a
        // number; callerText is the value of the caller's that travels with the work.
        return new LoadPhoneSupportImageThread(name, r.url, r.imagePath, r.callerText);
      });
}

bool OstrelManager::Handle(const ResponseDeviceBaseInfoMsg* request) {  // 46
  return Launch::Start(
      request, {.prefix = "ItunesMiniVerReqThread-"},
      [](const std::string& name, int, const ResponseDeviceBaseInfoMsg& r) {
        // The selector is reduced to a yes or no: 1 gives true, while 0, 2 or a negative number
        // gives false. A new selector value would therefore count as no until this comparison is
        // extended.
        return new ItunesMiniVerReqThread(name, r.deviceId, r.checkSelector == 1, r.fwVersion);
      });
}

bool OstrelManager::Handle(const RequestWebAdvertisementMsg* request) {  // 47
  // With NameBy::Fixed the prefix is the whole name, which is why it has no trailing dash. All
  // requests of this kind share that one name, so together with Skip a request arriving while the
  // worker runs adds no second one. Nothing is lost from the message, since the factory uses none
  // of its arguments.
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
