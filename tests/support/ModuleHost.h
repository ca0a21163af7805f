// The test host: starts the module the way the suite does. Framework
// settings and data folders in a temporary folder, a recording main window,
// two loopback services standing for host families A and B (every host kind
// of each family points at its service), then Ostrel::Init. Requests go in
// through the message center; answers are read from the window.
//
// Header only: it calls the module, and the support library does not link it.
#pragma once

#include <chrono>
#include <string>

#include "common/CCodeOperation.h"
#include "device/DeviceManager.h"
#include "entry/Ostrel.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/LoopbackServer.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "web/WebHosts.h"
#include "win32/Settings.h"

namespace ostrel_test {

class ModuleHost {
 public:
  explicit ModuleHost(const std::wstring& language = L"en") : window(true) {
    CConfig* config = CConfig::GetInstance();
    config->language = language;
    config->cacheDir = data.path();
    config->dataDir = data.path();
    config->mainIniPath = data.file(std::wstring(L"client.ini"));
    LogHelper::GetInstance()->SetFolder(data.path());
    PointHostsAt(familyA, WebHostFamily::A);
    PointHostsAt(familyB, WebHostFamily::B);
    Ostrel::GetInstance()->Init();
  }

  ~ModuleHost() {
    // Workers may still be sending to the window: let them finish first.
    Singleton::GetThreadManager()->WaitAll(10000);
    Ostrel::Release();
    VxK2Corvane::DeviceManager::GetInstance()->RemoveAllDevices();
    LogHelper::GetInstance()->SetFolder(L"");
  }

  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  // Waits, bounded, until every worker has ended.
  bool WaitForWorkers(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return Singleton::GetThreadManager()->WaitAll(static_cast<DWORD>(limit.count()));
  }

  static VxK2Corvane::DeviceData* Connect(const VxK2Corvane::SimulatedDeviceProperties& props) {
    return VxK2Corvane::DeviceManager::GetInstance()->RegisterSimulatedDevice(props);
  }

  TempDir data;
  LoopbackServer familyA;
  LoopbackServer familyB;
  RecordingWindow window;

 private:
  static void PointHostsAt(const LoopbackServer& server, WebHostFamily family) {
    const std::wstring host = CCodeOperation::UTF_8ToUnicode(server.hostPort());
    for (int k = 0; k <= static_cast<int>(WebHostKind::SerialNumberSite); ++k) {
      const std::wstring key = WebHostSettingKey(static_cast<WebHostKind>(k), family);
      if (!key.empty()) ostrel_platform::SetSetting(key, host);
    }
  }
};

}  // namespace ostrel_test
