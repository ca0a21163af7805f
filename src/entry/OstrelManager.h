// The dispatcher: one handler base per request kind of the module, in the
// index order below, and the availability base. Each base attaches itself to
// the message center while it is constructed, so attach order is the order of
// the list; the destructor detaches them all in reverse before any base is
// destroyed (HandlerSet::DetachAll). It is built with HandlerSet::Build, so
// no base is offered a request before the whole dispatcher exists.
//
// A kind's place: its message header included, its base at its number in
// the list (GetData kinds: BaseGetData<T>, Send kinds: BaseHandler<T>,
// each line ending with a comma; HandlerListEnd closes the list),
// declare its launcher in "Launchers", and define the launcher with
// Launch::Start (core/Launch.h).
//
// Threads: launchers run on the thread that called Send or GetData and hold
// no lock; the dispatcher has no state of its own.
#pragma once

#include "catalogue/AppGradeMsg.h"
#include "catalogue/DailyAndGuessInfoMsg.h"
#include "catalogue/HotRecommendedMsg.h"
#include "catalogue/NeedInstallAppMsg.h"
#include "catalogue/PreInstallRecommendSoftMsg.h"
#include "catalogue/RankSoftsMsg.h"
#include "catalogue/RecommendSoftMsg.h"
#include "catalogue/RecommendSoftsMsg.h"
#include "catalogue/RiskFileMsg.h"
#include "catalogue/WebAppSearchMsg.h"
#include "content/BulletinMsg.h"
#include "content/ContactRecommendedMsg.h"
#include "content/DevicePhoneImageMsg.h"
#include "content/DistributorMacMsg.h"
#include "content/GuideMsg.h"
#include "content/ItunesMiniVerMsg.h"
#include "content/ModuleMenuMsg.h"
#include "content/PCSuiteSkinMsg.h"
#include "content/PcSuiteDataMsg.h"
#include "content/PhoneSupportMsg.h"
#include "content/QuestionMsg.h"
#include "content/SellInfoMsg.h"
#include "content/TutorialMsg.h"
#include "content/WebAdvertisementMsg.h"
#include "core/BaseHandler.h"
#include "install/AppDownloadInfoMsg.h"
#include "install/AppsyncMsg.h"
#include "install/BatchDownloadMsg.h"
#include "install/ChannelDownloadMsg.h"
#include "install/SkipUrlMsg.h"
#include "framework/IHandler.h"
#include "install/DeviceAppUpdateMsg.h"
#include "install/LocalAppUpdateMsg.h"
#include "install/MusicDecMsg.h"
#include "install/QPKWhiteListMsg.h"
#include "install/BuiltInSoftListMsg.h"
#include "install/CopycateSoftMsg.h"

// Each launcher is one overload of Handle; declaring it hides the other
// bases' Handle overloads by name, which is intended: the message center
// reaches every launcher through its own base, never by name on this class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class OstrelManager
    : public HandlerSet<
          //  #  road     message
          /*  1 */ BaseGetData<RequestDevicePhoneImageMsg>,
          /*  2 */ BaseGetData<RequestRecommendSoftMsg>,
          /*  3 */ BaseGetData<RequestRiskFileMsg>,
          /*  4 */ BaseGetData<RequestAppUpdateMsg>,
          /*  5 */ BaseGetData<RequestMoudleMenuDataMsg>,
          /*  6 */ BaseGetData<RequestMoudleTopMenuDataMsg>,
          /*  7 */ BaseGetData<Requeset_AppUpdateInfoMsg>,
          /*  8 */ BaseGetData<Requeset_DevTypeAppUpdateInfoMsg>,
          /*  9 */ BaseGetData<RequestWebAppSearchMsg>,
          /* 10 */ BaseGetData<RequestHotRecommendedMsg>,
          /* 11 */ BaseHandler<RequestIsShowQuestionHoverMsg>,
          /* 12 */ BaseHandler<RequestQuestionResultMsg>,
          /* 13 */ BaseHandler<RequestDeviceSellInfoMsg>,
          /* 14 */ BaseHandler<RequestBulletinInfoMsg>,
          /* 15 */ BaseGetData<RequestQPKWhiteListMsg>,
          /* 16 */ BaseHandler<RequestMusicDecMsg>,
          /* 17 */ BaseGetData<RequestSkipUrlMsg>,
          /* 18 */ BaseGetData<RequestGetAppUpdateContextMsg>,
          /* 19 */ BaseGetData<RequestBatchDownloadMsg>,
          /* 20 */ BaseGetData<RequestContactRecommendedMsg>,
          /* 21 */ BaseGetData<RequestDownloadAppsync>,
          /* 22 */ BaseGetData<RequestGetAppDownloadInfoMsg>,
          /* 23 */ BaseGetData<RequestNeedInstallAppMsg>,
          /* 24 */ BaseHandler<RequestPcSuiteDataMsg>,
          /* 25 */ BaseHandler<RequestUSBTutorialMsg>,
          /* 26 */ BaseGetData<RequestGuidInfo>,
          /* 27 */ BaseGetData<RequestGetGuidDeaultUrl>,
          /* 28 */ BaseGetData<RequestGetPCSuiteSkin>,
          /* 29 */ BaseGetData<RequestRecommendSoftsMsg>,
          /* 30 */ BaseHandler<RequestGetDebugURL>,
          /* 31 */ BaseHandler<RequestConnectModelTutorialMsg>,
          /* 32 */ BaseGetData<RequestCheckCopycateSoftMsg>,
          /* 33 */ BaseGetData<RequestGetBuiltInSoftListMsg>,
          /* 34 */ BaseGetData<RequestDailyAndGuessInfoMsg>,
          /* 35 */ BaseHandler<RequestOneKeyCleanRecommendMsg>,
          /* 36 */ BaseHandler<RequestDistributorMacMsg>,
          /* 37 */ BaseGetData<ReuqestiOSAllowInstallMsg>,
          /* 38 */ BaseHandler<RequestGetChannelDownloadMsg>,
          /* 39 */ BaseHandler<RequestLoadWebImageMsg>,
          /* 40 */ BaseGetData<RequestAppGradeMsg>,
          /* 41 */ BaseGetData<RequestPreInstallRecommendSoftMsg>,
          /* 42 */ BaseGetData<RequestEditerRecommendInfoMsg>,
          /* 43 */ BaseGetData<RequestGetRankSoftsInfoMsg>,
          /* 44 */ BaseGetData<RequestPhoneSupportLinkUrlInfoMsg>,
          /* 45 */ BaseGetData<RequestLoadPhoneSupportImageMsg>,
          /* 46 */ BaseHandler<ResponseDeviceBaseInfoMsg>,
          /* 47 */ BaseHandler<RequestWebAdvertisementMsg>,
          HandlerListEnd>,
      public virtual IAvailable {
 public:
  OstrelManager();
  virtual ~OstrelManager();
  OstrelManager(const OstrelManager&) = delete;
  OstrelManager& operator=(const OstrelManager&) = delete;

  // True in every state.
  bool Available() override;

  // Launchers, in index order; each returns true in every case, also for a
  // null request. GetData kinds: bool Handle(T*) override; Send kinds:
  // bool Handle(const T*) override.
  bool Handle(RequestDevicePhoneImageMsg* request) override;  // 1
  bool Handle(RequestRecommendSoftMsg* request) override;           // 2
  bool Handle(RequestRiskFileMsg* request) override;                // 3
  bool Handle(RequestAppUpdateMsg* request) override;               // 4
  bool Handle(RequestMoudleMenuDataMsg* request) override;          // 5
  bool Handle(RequestMoudleTopMenuDataMsg* request) override;       // 6
  bool Handle(Requeset_AppUpdateInfoMsg* request) override;         // 7
  bool Handle(Requeset_DevTypeAppUpdateInfoMsg* request) override;  // 8
  bool Handle(RequestWebAppSearchMsg* request) override;            // 9
  bool Handle(RequestHotRecommendedMsg* request) override;             // 10
  bool Handle(const RequestIsShowQuestionHoverMsg* request) override;  // 11
  bool Handle(const RequestQuestionResultMsg* request) override;       // 12
  bool Handle(const RequestDeviceSellInfoMsg* request) override;  // 13
  bool Handle(const RequestBulletinInfoMsg* request) override;         // 14
  bool Handle(RequestQPKWhiteListMsg* request) override;  // 15
  bool Handle(const RequestMusicDecMsg* request) override;       // 16
  bool Handle(RequestSkipUrlMsg* request) override;              // 17
  bool Handle(RequestGetAppUpdateContextMsg* request) override;  // 18
  bool Handle(RequestBatchDownloadMsg* request) override;        // 19
  bool Handle(RequestContactRecommendedMsg* request) override;         // 20
  bool Handle(RequestDownloadAppsync* request) override;         // 21
  bool Handle(RequestGetAppDownloadInfoMsg* request) override;   // 22
  bool Handle(RequestNeedInstallAppMsg* request) override;  // 23
  bool Handle(const RequestPcSuiteDataMsg* request) override;          // 24
  bool Handle(const RequestUSBTutorialMsg* request) override;  // 25
  bool Handle(RequestGuidInfo* request) override;  // 26
  bool Handle(RequestGetGuidDeaultUrl* request) override;  // 27
  bool Handle(RequestGetPCSuiteSkin* request) override;                // 28
  bool Handle(RequestRecommendSoftsMsg* request) override;             // 29
  bool Handle(const RequestGetDebugURL* request) override;  // 30
  bool Handle(const RequestConnectModelTutorialMsg* request) override;  // 31
  bool Handle(RequestCheckCopycateSoftMsg* request) override;  // 32
  bool Handle(RequestGetBuiltInSoftListMsg* request) override;  // 33
  bool Handle(RequestDailyAndGuessInfoMsg* request) override;          // 34
  bool Handle(const RequestOneKeyCleanRecommendMsg* request) override; // 35
  bool Handle(const RequestDistributorMacMsg* request) override;       // 36
  bool Handle(ReuqestiOSAllowInstallMsg* request) override;  // 37
  bool Handle(const RequestGetChannelDownloadMsg* request) override;  // 38
  bool Handle(const RequestLoadWebImageMsg* request) override;  // 39
  bool Handle(RequestAppGradeMsg* request) override;  // 40
  bool Handle(RequestPreInstallRecommendSoftMsg* request) override;    // 41
  bool Handle(RequestEditerRecommendInfoMsg* request) override;  // 42
  bool Handle(RequestGetRankSoftsInfoMsg* request) override;     // 43
  bool Handle(RequestPhoneSupportLinkUrlInfoMsg* request) override;  // 44
  bool Handle(RequestLoadPhoneSupportImageMsg* request) override;  // 45
  bool Handle(const ResponseDeviceBaseInfoMsg* request) override;  // 46
  bool Handle(const RequestWebAdvertisementMsg* request) override;  // 47
};

#pragma GCC diagnostic pop
