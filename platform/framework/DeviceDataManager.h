// The host's records of the devices it manages. The host (or a test)
// registers them; the module reads copies. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "win32/ThreadAnnotations.h"

struct ZelDeviceItem {
  std::wstring deviceId;
  int32_t state = 0;  // 1 = the device is ready
};

class DeviceDataManager {
 public:
  // A copy of the record; a default record (empty id, state 0) when unknown.
  ZelDeviceItem FindDeviceItem(const std::wstring& deviceId);

  // Adds the record or replaces the one with the same deviceId.
  void AddDeviceItem(const ZelDeviceItem& item);
  void RemoveDeviceItem(const std::wstring& deviceId);

 private:
  ostrel_platform::Mutex mutex_;
  std::map<std::wstring, ZelDeviceItem> items_ GUARDED_BY(mutex_);  // by deviceId
};
