#include "device/DeviceManager.h"

#include <algorithm>

namespace VxK2Corvane {

DeviceManager* DeviceManager::GetInstance() {
  // Never destroyed: workers may still hold device pointers while the
  // process exits.
  static DeviceManager* instance = new DeviceManager();
  return instance;
}

DeviceData* DeviceManager::FindLocked(const std::wstring& deviceId) {
  for (DeviceData* d : connected_)
    if (d->GetDeviceId() == deviceId) return d;
  return nullptr;
}

DeviceData* DeviceManager::FindDevice(const std::wstring& deviceId) {
  ostrel_platform::MutexLock g(mutex_);
  return FindLocked(deviceId);
}

std::vector<std::wstring> DeviceManager::GetDeviceIds() {
  ostrel_platform::MutexLock g(mutex_);
  std::vector<std::wstring> ids;
  for (DeviceData* d : connected_) ids.push_back(d->GetDeviceId());
  return ids;
}

DeviceData* DeviceManager::RegisterSimulatedDevice(const SimulatedDeviceProperties& props) {
  auto device = std::make_unique<DeviceData>(props);
  DeviceData* raw = device.get();
  ostrel_platform::MutexLock g(mutex_);
  connected_.erase(std::remove_if(connected_.begin(), connected_.end(),
                                  [&](DeviceData* d) { return d->GetDeviceId() == props.deviceId; }),
                   connected_.end());
  all_.push_back(std::move(device));
  connected_.push_back(raw);
  return raw;
}

bool DeviceManager::RemoveDevice(const std::wstring& deviceId) {
  ostrel_platform::MutexLock g(mutex_);
  auto it = std::find_if(connected_.begin(), connected_.end(),
                         [&](DeviceData* d) { return d->GetDeviceId() == deviceId; });
  if (it == connected_.end()) return false;
  connected_.erase(it);  // the object itself stays in all_
  return true;
}

void DeviceManager::RemoveAllDevices() {
  ostrel_platform::MutexLock g(mutex_);
  connected_.clear();
}

bool DeviceManager::SetSimulatedFailure(const std::wstring& deviceId, bool fail) {
  ostrel_platform::MutexLock g(mutex_);
  DeviceData* d = FindLocked(deviceId);
  if (!d) return false;
  d->SetFailCalls(fail);
  return true;
}

}  // namespace VxK2Corvane
