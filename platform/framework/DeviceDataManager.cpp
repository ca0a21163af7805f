#include "framework/DeviceDataManager.h"

ZelDeviceItem DeviceDataManager::FindDeviceItem(const std::wstring& deviceId) {
  ostrel_platform::MutexLock g(mutex_);
  auto it = items_.find(deviceId);
  return it == items_.end() ? ZelDeviceItem{} : it->second;
}

bool DeviceDataManager::HasDeviceItem(const std::wstring& deviceId) {
  ostrel_platform::MutexLock g(mutex_);
  return items_.count(deviceId) != 0;
}

void DeviceDataManager::AddDeviceItem(const ZelDeviceItem& item) {
  ostrel_platform::MutexLock g(mutex_);
  items_[item.deviceId] = item;
}

void DeviceDataManager::SetDeviceState(const std::wstring& deviceId, int32_t state) {
  ostrel_platform::MutexLock g(mutex_);
  auto& item = items_[deviceId];
  item.deviceId = deviceId;
  item.state = state;
}

void DeviceDataManager::RemoveDeviceItem(const std::wstring& deviceId) {
  ostrel_platform::MutexLock g(mutex_);
  items_.erase(deviceId);
}

void DeviceDataManager::Clear() {
  ostrel_platform::MutexLock g(mutex_);
  items_.clear();
}
