/*
 * Keeps two lists under one mutex: all_ owns the devices, connected_ holds plain pointers to those
 * now connected. Lookups scan connected_ alone, so disconnecting or replacing a device just drops
 * a pointer there, and pointers given out earlier still lead to a live object.
 */
#include "device/DeviceManager.h"

#include <vector>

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

DeviceData* DeviceManager::RegisterSimulatedDevice(const SimulatedDeviceProperties& props) {
  auto device = std::make_unique<DeviceData>(props);
  DeviceData* raw = device.get();
  // The device is built before the lock is taken, so its constructor does not hold up other
  // callers.
  ostrel_platform::MutexLock g(mutex_);
  // At most one connected device has the id.
  if (DeviceData* old = FindLocked(props.deviceId)) std::erase(connected_, old);
  // Ownership goes into all_ first, so connected_ does not point at an unowned object. The move
  // empties device, which is why raw was taken earlier.
  all_.push_back(std::move(device));
  connected_.push_back(raw);
  return raw;
}

bool DeviceManager::RemoveDevice(const std::wstring& deviceId) {
  ostrel_platform::MutexLock g(mutex_);
  DeviceData* d = FindLocked(deviceId);
  if (!d) return false;
  std::erase(connected_, d);  // the object itself stays in all_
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
  // Set under the lock, so the device cannot be disconnected or replaced between lookup and
  // change.
  d->SetFailCalls(fail);
  return true;
}

}  // namespace VxK2Corvane
