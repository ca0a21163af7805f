#include "road/ServiceRoad.h"

#include "common/CCodeOperation.h"
#include "device/DeviceInfo.h"
#include "device/DeviceManager.h"

namespace ServiceRoad {

namespace {
constexpr int kOsTypeIos = 1;
}

VxK2Corvane::DeviceData* FindDevice(const std::wstring& deviceId) {
  return VxK2Corvane::DeviceManager::GetInstance()->FindDevice(deviceId);
}

DeviceValues ReadDevice(VxK2Corvane::DeviceData& device) {
  DeviceValues v = ReadPlatformValues(device);
  v.imei = device.GetDeviceIMEI();
  return v;
}

DeviceValues ReadPlatformValues(VxK2Corvane::DeviceData& device) {
  DeviceValues v;
  VxK2Corvane::DeviceInfo* info = device.GetDevInfo();
  if (info != nullptr) {
    v.ios = info->deviceType == kOsTypeIos;
    v.fw = CCodeOperation::WstringToString(info->firmwareVersion);
  }
  v.platform.assign(1, v.ios ? '1' : '4');
  v.isPad = device.isPad();
  return v;
}

HostClass StoreHostForIosNotJailbroken(bool ios, bool jailbroken) {
  return ios && !jailbroken ? HostClass::Store : HostClass::Main;
}

ParamText& ParamText::Add(const char* key, const std::string& value) {
  text_ += '&';
  text_ += key;
  text_ += '=';
  text_ += http_.URLEncode(value);
  return *this;
}

ParamText& ParamText::Add(const char* key, int value) {
  text_ += '&';
  text_ += key;
  text_ += '=';
  text_ += http_.IntToString(value);
  return *this;
}

}  // namespace ServiceRoad
