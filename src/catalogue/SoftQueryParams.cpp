#include "catalogue/SoftQueryParams.h"

#include "common/CCodeOperation.h"
#include "device/DeviceInfo.h"

namespace {
constexpr int kOsTypeIos = 1;
}

SoftQueryParams MakeSoftQueryParams(VxK2Corvane::DeviceData& device) {
  SoftQueryParams p;
  VxK2Corvane::DeviceInfo* info = device.GetDevInfo();
  p.fw = info != nullptr ? CCodeOperation::WstringToString(info->firmwareVersion) : std::string();
  p.platform = (info != nullptr && info->deviceType == kOsTypeIos) ? "1" : "4";
  p.isipad = device.isPad() ? 1 : 0;
  p.imei = CCodeOperation::ws2s(device.GetDeviceIMEI());
  return p;
}

bool UsesStoreHost(const SoftQueryParams& params, bool jailbroken) {
  return params.platform == "1" && !jailbroken;
}

std::string SoftQueryText(VxNetResponse::IHttpInterface& http, const SoftQueryParams& params,
                          bool withImei) {
  std::string text = "&platform=" + http.URLEncode(params.platform) + "&fw=" +
                     http.URLEncode(params.fw) + "&isipad=" + http.IntToString(params.isipad);
  if (withImei) text += "&imei=" + http.URLEncode(params.imei);
  return text;
}
