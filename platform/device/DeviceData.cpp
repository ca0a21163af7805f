/*
 * Answers queries about one simulated device from the record it was registered with. The
 * constructor copies that record, fills info_ from it and links info_ and apps_ back to the
 * device. The queries here run CheckCall first, so a single atomic flag makes the device, its info
 * and its application list fail together.
 */
#include "device/DeviceData.h"

#include "device/CorvaneException.h"
#include "device/DeviceManager.h"

namespace VxK2Corvane {

DeviceData::DeviceData(const SimulatedDeviceProperties& p) : props_(p), failCalls_(p.failCalls) {
  info_.deviceType = p.deviceType;
  info_.firmwareVersion = p.firmwareVersion;
  info_.modelName = p.modelName;
  info_.productType = p.productType;
  info_.jailBreakedState = p.jailBreakedState;
  info_.owner_ = this;
  apps_.owner_ = this;
  // Points at the copy in props_, not at p.apps, which may be gone once the constructor returns.
  apps_.apps_ = &props_.apps;
}

void DeviceData::CheckCall() const {
  // The flag is read on each call, so SetFailCalls also affects info and application pointers
  // handed out earlier.
  if (failCalls_.load()) throw CorvaneException(L"device call failed: " + props_.deviceId);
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
  return props_.isPad;
}

std::wstring DeviceData::GetDeviceIMEI() const {
  CheckCall();
  return props_.imei;
}

std::wstring DeviceData::GetDeviceIMEIWithDeamon() const {
  CheckCall();
  return props_.imeiWithDaemon.empty() ? props_.imei : props_.imeiWithDaemon;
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
  // Needs device type 1: a type 0 device with state 1 gives false here, while IosJailBreakedState
  // still returns 1.
  return info_.deviceType == 1 && info_.jailBreakedState != 0;
}

std::wstring DeviceData::GetDeviceResolution() const {
  CheckCall();
  return props_.resolution;
}

std::wstring DeviceData::GetProductType() const {
  CheckCall();
  return info_.productType;
}

std::wstring DeviceData::GetDeviceEncloSureColor() const {
  CheckCall();
  return props_.enclosureColor;
}

std::wstring DeviceData::GetDeviceColor() const {
  CheckCall();
  return props_.deviceColor;
}

std::wstring DeviceInfo::GetDevModelName() const {
  // A default-constructed record has no owner_, and the failure check is then skipped.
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

// Linear search in registration order; of duplicate identifiers the first wins. The result points
// into the owner's records, so it must not outlive the device.
const SimulatedAppProperties* AppManagerEx::Find(const std::wstring& identifier) const {
  if (!apps_) return nullptr;
  for (const SimulatedAppProperties& a : *apps_)
    if (a.identifier == identifier) return &a;
  return nullptr;
}

std::vector<std::wstring> AppManagerEx::GetAppIds() const {
  if (owner_) owner_->CheckCall();
  std::vector<std::wstring> ids;
  if (apps_)
    for (const SimulatedAppProperties& a : *apps_) ids.push_back(a.identifier);
  return ids;
}

bool AppManagerEx::GetData(const std::wstring& identifier, AppData& out) const {
  if (owner_) owner_->CheckCall();
  const SimulatedAppProperties* a = Find(identifier);
  if (!a) {
    // On a miss the other fields keep their earlier values, so test the result before reading
    // them.
    out.identifier.clear();
    return false;
  }
  out.identifier = a->identifier;
  out.state = a->state;
  out.appText = a->appText;
  out.itunesId = a->itunesId;
  out.purchaser = a->purchaser;
  return true;
}

std::wstring AppManagerEx::GetAppSignInfos(const std::wstring& identifier) const {
  if (owner_) owner_->CheckCall();
  const SimulatedAppProperties* a = Find(identifier);
  // An unknown application and one with an empty signInfo look the same to the caller.
  return a ? a->signInfo : L"";
}

std::wstring AppData::GetAppPurchaser(DeviceData* device) {
  // The device only decides whether the call throws; the text is the one already held in this
  // object.
  if (device) device->CheckCall();
  return purchaser;
}

}  // namespace VxK2Corvane
