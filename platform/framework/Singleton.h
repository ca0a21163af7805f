// Process-wide access to the framework's objects. Each object is created on
// first use (concurrent first uses make one) and lives until the process
// ends, so workers still running at exit never meet a destroyed manager.
#pragma once

#include <atomic>

#include "win32/WinTypes.h"

class MessageCenter;
class ThreadManager;
class DeviceDataManager;
class UACManager;

class Singleton {
 public:
  // The host's main window; set by the host, read at each use.
  static inline std::atomic<HWND> _hWnd{nullptr};

  static HWND GetMainWnd();
  static MessageCenter* GetMessageCenter();
  static ThreadManager* GetThreadManager();
  static DeviceDataManager* GetDeviceDataManager();
  static UACManager* GetUACManager();
};
