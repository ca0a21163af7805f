// The content kinds' launch rows, attached by the tests until the
// dispatcher carries them; each Handle is the dispatcher row as it will
// read there.
#pragma once

#include <string>

#include "content/DevicePhoneImageMsg.h"
#include "content/GetPhoneSupportLinkUrlThread.h"
#include "content/GetTutorialThreads.h"
#include "content/GuideInfoThreads.h"
#include "content/GuideMsg.h"
#include "content/ItunesMiniVerMsg.h"
#include "content/ItunesMiniVerReqThread.h"
#include "content/LoadDevicePhoneImageThread.h"
#include "content/LoadPhoneSupportImageThread.h"
#include "content/LoadSellInfoThread.h"
#include "content/LocalGuidePages.h"
#include "content/PhoneSupportMsg.h"
#include "content/SellInfoMsg.h"
#include "content/TutorialMsg.h"
#include "core/BaseHandler.h"
#include "core/Launch.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

// One base per message type, and one Handle override for each. The BaseGetData rows take a mutable
// request because they write a task id or a result back into it; the BaseHandler rows take a const
// request and write nothing back. A new row needs both its base in this list and its override.
class ContentLaunchers
    : public HandlerSet<BaseGetData<RequestDevicePhoneImageMsg>,
                        BaseHandler<RequestDeviceSellInfoMsg>, BaseHandler<RequestUSBTutorialMsg>,
                        BaseGetData<RequestGuidInfo>, BaseGetData<RequestGetGuidDeaultUrl>,
                        BaseHandler<RequestGetDebugURL>,
                        BaseHandler<RequestConnectModelTutorialMsg>,
                        BaseGetData<ReuqestiOSAllowInstallMsg>,
                        BaseHandler<RequestLoadWebImageMsg>,
                        BaseGetData<RequestPhoneSupportLinkUrlInfoMsg>,
                        BaseGetData<RequestLoadPhoneSupportImageMsg>,
                        BaseHandler<ResponseDeviceBaseInfoMsg>> {
 public:
  // Detaching has to happen in this destructor: once it ends, the object is no longer a
  // ContentLaunchers, and a message arriving then could not reach these overrides.
  ~ContentLaunchers() { DetachAll(); }

  // The device id completes the worker's name, for example "LoadDevicePhoneImageThread-iphone-1",
  // and that is the name by which a caller can stop it. The id of the task goes to imageTaskId, so
  // the request's plain taskId stays untouched.
  bool Handle(RequestDevicePhoneImageMsg* request) override {  // 1
    return Launch::Start(
        request,
        {.prefix = "LoadDevicePhoneImageThread-",
         .nameBy = Launch::NameBy::RequestText,
         .nameText = &RequestDevicePhoneImageMsg::deviceId,
         .taskIdTo = &RequestDevicePhoneImageMsg::imageTaskId},
        [](const std::string& name, int taskId, const RequestDevicePhoneImageMsg& r) {
          return new LoadDevicePhoneImageThread(name, taskId, r.deviceId, r.callerText,
                                                r.imagePath);
        });
  }

  bool Handle(const RequestDeviceSellInfoMsg* request) override {  // 13
    return Launch::Start(
        request,
        {.prefix = "LoadSellInfoThread-", .deviceRecord = &RequestDeviceSellInfoMsg::deviceId},
        [](const std::string& name, int taskId, const RequestDeviceSellInfoMsg& r) {
          auto* worker = new LoadSellInfoThread(name, taskId, r.deviceId);
          // Not a constructor argument, so it is set before the worker is handed back to Launch,
          // while nothing can be running on it yet.
          worker->serialNumber = r.serialNumber;
          return worker;
        });
  }

  // The request is const and names no taskIdTo field, so the task id reaches the worker but not
  // the sender.
  bool Handle(const RequestUSBTutorialMsg* request) override {  // 25
    return Launch::Start(
        request, {.prefix = "GetUSBTutorialThread-"},
        [](const std::string& name, int taskId, const RequestUSBTutorialMsg& r) {
          return new GetUSBTutorialThread(name, taskId, r.model, r.brand, r.fwVersion, r.number,
                                          r.callerText, r.cuid, r.language);
        });
  }

  // The one row that sets the moment of the id's writing: the request holds its task id before the
  // worker runs, so an early answer cannot overtake it.
  bool Handle(RequestGuidInfo* request) override {  // 26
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

  // Starts no worker and gives out no task id. The lambda gets the request by mutable reference,
  // and LocalGuidePagePath fills its pagePath directly.
  bool Handle(RequestGetGuidDeaultUrl* request) override {  // 27
    return Launch::AnswerInPlace(request, [](RequestGetGuidDeaultUrl& r) {
      LocalGuidePagePath(r.pageType, r.pagePath);
    });
  }

  // The task id parameter is left unnamed because GetDebugThread does not take one.
  bool Handle(const RequestGetDebugURL* request) override {  // 30
    return Launch::Start(request, {.prefix = "GetDebugThread-"},
                         [](const std::string& name, int, const RequestGetDebugURL& r) {
                           return new GetDebugThread(name, r.debugFlag, r.cuid);
                         });
  }

  // Passes the same fields as the USB tutorial row except the language, which this worker is not
  // given.
  bool Handle(const RequestConnectModelTutorialMsg* request) override {  // 31
    return Launch::Start(
        request, {.prefix = "GetConnectModelTutorialThread-"},
        [](const std::string& name, int taskId, const RequestConnectModelTutorialMsg& r) {
          return new GetConnectModelTutorialThread(name, taskId, r.model, r.brand, r.fwVersion,
                                                   r.number, r.callerText, r.cuid);
        });
  }

  // The worker needs only the firmware version; the task id goes both to it and into the request,
  // so the sender can match the answer.
  bool Handle(ReuqestiOSAllowInstallMsg* request) override {  // 37
    return Launch::Start(
        request,
        {.prefix = "CGetiOSNotAllowInstallGuidInfoThread-",
         .taskIdTo = &ReuqestiOSAllowInstallMsg::taskId},
        [](const std::string& name, int taskId, const ReuqestiOSAllowInstallMsg& r) {
          return new CGetiOSNotAllowInstallGuidInfoThread(name, taskId, r.fwVersion);
        });
  }

  // The thread name starts with "LoadWebImageMsg-", not with the worker's class name; a lookup by
  // name has to use this prefix.
  bool Handle(const RequestLoadWebImageMsg* request) override {  // 39
    return Launch::Start(request, {.prefix = "LoadWebImageMsg-"},
                         [](const std::string& name, int, const RequestLoadWebImageMsg& r) {
                           return new LoadWebImageThread(name, r.url, r.imagePath);
                         });
  }

  bool Handle(RequestPhoneSupportLinkUrlInfoMsg* request) override {  // 44
    return Launch::Start(
        request,
        {.prefix = "GetPhoneSupportLinkUrlThread-",
         .taskIdTo = &RequestPhoneSupportLinkUrlInfoMsg::taskId},
        [](const std::string& name, int taskId, const RequestPhoneSupportLinkUrlInfoMsg& r) {
          return new GetPhoneSupportLinkUrlThread(name, taskId, r.deviceId, r.linkFlag);
        });
  }

  // Here the task id is written to the request only. The worker's constructor does not receive it
  // and gets the caller's text instead.
  bool Handle(RequestLoadPhoneSupportImageMsg* request) override {  // 45
    return Launch::Start(
        request,
        {.prefix = "LoadPhoneSupportImageThread-",
         .taskIdTo = &RequestLoadPhoneSupportImageMsg::taskId},
        [](const std::string& name, int, const RequestLoadPhoneSupportImageMsg& r) {
          return new LoadPhoneSupportImageThread(name, r.url, r.imagePath, r.callerText);
        });
  }

  // The trigger is itself an answer: base information arriving for a device starts the version
  // request without a separate message. Only a checkSelector of exactly 1 passes true; 0 or 2
  // passes false.
  bool Handle(const ResponseDeviceBaseInfoMsg* request) override {  // 46
    return Launch::Start(
        request, {.prefix = "ItunesMiniVerReqThread-"},
        [](const std::string& name, int, const ResponseDeviceBaseInfoMsg& r) {
          return new ItunesMiniVerReqThread(name, r.deviceId, r.checkSelector == 1, r.fwVersion);
        });
  }
};

#pragma GCC diagnostic pop
