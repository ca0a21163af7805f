/*
 * Hands out the atomic window handle and four objects held through function-local static pointers.
 * The language runs each initialisation once, making racing first callers wait for it, and a plain
 * pointer has no destructor to run at exit.
 */
#include "framework/Singleton.h"

#include "framework/DeviceDataManager.h"
#include "framework/MessageCenter.h"
#include "framework/ThreadManager.h"
#include "framework/UACManager.h"

// Each object is created once and never destroyed (see the header).
HWND Singleton::GetMainWnd() { return _hWnd.load(); }

MessageCenter* Singleton::GetMessageCenter() {
  static MessageCenter* center = new MessageCenter;
  return center;
}

ThreadManager* Singleton::GetThreadManager() {
  static ThreadManager* manager = new ThreadManager;
  return manager;
}

DeviceDataManager* Singleton::GetDeviceDataManager() {
  static DeviceDataManager* manager = new DeviceDataManager;
  return manager;
}

UACManager* Singleton::GetUACManager() {
  static UACManager* manager = new UACManager;
  return manager;
}
