#include "install/GetChannelDownloadThread.h"

#include <vector>

#include "common/CCodeOperation.h"
#include "install/ChannelDownloadMsg.h"
#include "install/GetChannelDownload.h"
#include "road/ServiceRoad.h"
#include "web/RequestDeviceInfoCacheMsg.h"

namespace {
constexpr int32_t kPlatformIphone = 1;
}

GetChannelDownloadThread::GetChannelDownloadThread(const std::string& name,
                                                   const std::wstring& deviceId,
                                                   const std::wstring& identifier,
                                                   int32_t hostValue1, int32_t hostValue2)
    : BaseThread(name),
      deviceId_(deviceId),
      identifier_(identifier),
      hostValue1_(hostValue1),
      hostValue2_(hostValue2) {}

int GetChannelDownloadThread::Action() {
  using namespace ServiceRoad;
  // Without a record only `found` (false) goes out: nothing is stamped.
  return Answer<ResponseGetChannelDownloadMsg>(
      "GetChannelDownloadThread", Delivery::SendToMainWindow, OnFailure::EmptyAnswer,
      [](ResponseGetChannelDownloadMsg&) {},
      [&](ResponseGetChannelDownloadMsg& answer) {
        RequestDeviceInfoCacheMsg cache;
        cache.deviceId = deviceId_;
        cache.GetData();
        const int32_t platformCode = cache.info.device.platform;
        const bool iphone = platformCode == kPlatformIphone;
        const bool protocolVariant = iphone ? cache.info.isJailbreak : true;

        GetChannelDownloadParams params;
        params.platform = CCodeOperation::WstringToString(iphone ? L"iphone" : L"android");
        params.fw = CCodeOperation::WstringToString(cache.info.device.fw);
        params.identifier = CCodeOperation::WstringToString(identifier_);
        params.proj = kProject;

        const std::vector<ChannelDownloadItem> records =
            Fetch<GetChannelDownload>(params, protocolVariant);
        if (!records.empty()) {
          const ChannelDownloadItem& item = records.front();
          answer.text1 = CCodeOperation::UTF_8ToUnicode(item.text1);
          answer.text2 = CCodeOperation::UTF_8ToUnicode(item.text2);
          answer.value = item.value;
          answer.text3 = CCodeOperation::UTF_8ToUnicode(item.text3);
          answer.text4 = CCodeOperation::UTF_8ToUnicode(item.text4);
          answer.deviceId = deviceId_;
          answer.platformCode = platformCode;
          answer.protocolVariant = protocolVariant;
          answer.hostValue1 = hostValue1_;
          answer.hostValue2 = hostValue2_;
          answer.found = true;
        }
        return true;
      });
}
