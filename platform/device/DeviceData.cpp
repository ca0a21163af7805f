#include "device/DeviceData.h"

#include "device/CorvaneException.h"
#include "device/DeviceManager.h"

namespace VxK2Corvane {

DeviceData::DeviceData(const SimulatedDeviceProperties& p)
    : id_(p.deviceId),
      isPad_(p.isPad),
      imei_(p.imei),
      imeiWithDaemon_(p.imeiWithDaemon.empty() ? p.imei : p.imeiWithDaemon),
      resolution_(p.resolution),
      enclosureColor_(p.enclosureColor),
      deviceColor_(p.deviceColor),
      failCalls_(p.failCalls) {
  info_.deviceType = p.deviceType;
  info_.firmwareVersion = p.firmwareVersion;
  info_.modelName = p.modelName;
  info_.productType = p.productType;
  info_.jailBreakedState = p.jailBreakedState;
  info_.owner_ = this;
  apps_.owner_ = this;
  for (const SimulatedAppProperties& a : p.apps) {
    AppData d;
    d.identifier = a.identifier;
    d.appText = a.appText;
    d.state = a.state;
    d.itunesId = a.itunesId;
    d.purchaser = a.purchaser;
    apps_.apps_.push_back(d);
    apps_.signInfos_.push_back(a.signInfo);
  }
}

void DeviceData::CheckCall() const {
  if (failCalls_.load()) throw CorvaneException(L"device call failed: " + id_, 1);
}

DeviceInfo* DeviceData::GetDevInfo() {
  CheckCall();
  return &info_;
}

AppManagerEx* DeviceData::GetAppManagerEx() {
  CheckCall();
  return &apps_;
}

bool DeviceData::isPad() const {
  CheckCall();
  return isPad_;
}

std::wstring DeviceData::GetDeviceIMEI() const {
  CheckCall();
  return imei_;
}

std::wstring DeviceData::GetDeviceIMEIWithDeamon() const {
  CheckCall();
  return imeiWithDaemon_;
}

std::wstring DeviceData::GetRomVersion() const {
  CheckCall();
  return info_.firmwareVersion;
}

int DeviceData::GetdeviceType() const {
  CheckCall();
  return info_.deviceType;
}

bool DeviceData::IosIsJailbreaked() const {
  CheckCall();
  return info_.deviceType == 1 && info_.jailBreakedState != 0;
}

std::wstring DeviceData::GetDeviceResolution() const {
  CheckCall();
  return resolution_;
}

std::wstring DeviceData::GetProductType() const {
  CheckCall();
  return info_.productType;
}

std::wstring DeviceData::GetDeviceEncloSureColor() const {
  CheckCall();
  return enclosureColor_;
}

std::wstring DeviceData::GetDeviceColor() const {
  CheckCall();
  return deviceColor_;
}

std::wstring DeviceInfo::GetDevModelName() const {
  if (owner_) owner_->CheckCall();
  return modelName;
}

std::wstring DeviceInfo::GetProductType() const {
  if (owner_) owner_->CheckCall();
  return productType;
}

int DeviceInfo::IosJailBreakedState() const {
  if (owner_) owner_->CheckCall();
  return jailBreakedState;
}

std::vector<std::wstring> AppManagerEx::GetAppIds() const {
  if (owner_) owner_->CheckCall();
  std::vector<std::wstring> ids;
  for (const AppData& a : apps_) ids.push_back(a.identifier);
  return ids;
}

bool AppManagerEx::GetData(const std::wstring& identifier, AppData& out) const {
  if (owner_) owner_->CheckCall();
  for (const AppData& a : apps_) {
    if (a.identifier == identifier) {
      out = a;
      return true;
    }
  }
  out.identifier.clear();
  return false;
}

std::wstring AppManagerEx::GetAppSignInfos(const std::wstring& identifier) const {
  if (owner_) owner_->CheckCall();
  for (size_t i = 0; i < apps_.size(); ++i)
    if (apps_[i].identifier == identifier) return signInfos_[i];
  return L"";
}

std::wstring AppData::GetAppPurchaser(DeviceData* device) {
  if (device) device->CheckCall();
  return purchaser;
}

}  // namespace VxK2Corvane
