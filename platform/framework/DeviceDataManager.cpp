/*
 * Keeps device records in a map under one lock and passes them by copy, so callers hold no
 * reference into the map.
 */
#include "framework/DeviceDataManager.h"

ZelDeviceItem DeviceDataManager::FindDeviceItem(const std::wstring& deviceId) {
  ostrel_platform::MutexLock g(mutex_);
  auto it = items_.find(deviceId);
  return it == items_.end() ? ZelDeviceItem{} : it->second;
}

void DeviceDataManager::AddDeviceItem(const ZelDeviceItem& item) {
  ostrel_platform::MutexLock g(mutex_);
  items_[item.deviceId] = item;
}

void DeviceDataManager::RemoveDeviceItem(const std::wstring& deviceId) {
  ostrel_platform::MutexLock g(mutex_);
  items_.erase(deviceId);
}
