// The test host: starts the module the way the suite does. Every folder and
// path of CConfig below one temporary folder (each folder its own, made
// empty), a fixed project id and client version, a recording main window,
// two loopback services standing for host families A and B (every host kind
// of each family points at its service), then Ostrel::Init. Every Init starts
// the account-id list's fetch: Start waits for it and clears both services'
// records, so a test sees only its own requests. With start false the test
// serves its fixtures (or files) first and calls Start itself. Requests go in
// through the message center; answers are read from the window.
//
// Header only: it calls the module, and the support library does not link it.
#pragma once

#include <chrono>
#include <filesystem>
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
#include "support/ScopedSetting.h"
#include "support/TempDir.h"
#include "web/WebHosts.h"
#include "win32/Settings.h"

namespace ostrel_test {

class ModuleHost {
 public:
  static constexpr const wchar_t* kProjectId = L"1001";
  static constexpr const wchar_t* kClientVersion = L"3.2.1.0";

  explicit ModuleHost(const std::wstring& language = L"en", bool start = true)
      : clientVersion(L"Client.Version", kClientVersion), window(true) {
    CConfig* config = CConfig::GetInstance();
    config->language = language;
    config->projectId = std::wstring(kProjectId);
    config->clientExePath = data.file(std::wstring(L"client.exe"));
    config->cacheDir = Folder(L"cache");
    config->dataDir = Folder(L"data");
    config->whiteListDir = Folder(L"whitelist");
    config->appIconRootDir = Folder(L"appicons");
    config->toolIconDir = Folder(L"toolicons");
    config->iconDir = Folder(L"icons");
    config->phoneImageDir = Folder(L"phoneimages");
    config->mainIniPath = data.file(std::wstring(L"client.ini"));
    config->deviceIniPath = data.file(std::wstring(L"device.ini"));
    config->toolsIniPath = data.file(std::wstring(L"tools.ini"));
    config->distributorIniPath = data.file(std::wstring(L"distributor.ini"));
    config->toolsCachePath = data.file(std::wstring(L"toolscache.dat"));
    LogHelper::GetInstance()->SetFolder(data.path());
    PointHostsAt(familyA.hostPort(), WebHostFamily::A);
    PointHostsAt(familyB.hostPort(), WebHostFamily::B);
    if (start) Start();
  }

  // Ostrel::Init, then waits (bounded) for the account-id fetch it started
  // and forgets the requests the services have seen so far.
  void Start() {
    Ostrel::GetInstance()->Init();
    WaitForWorkers();
    familyA.clearRequests();
    familyB.clearRequests();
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

  // Every folder and file of the configuration lies below data.path().
  TempDir data;
  ScopedSetting clientVersion;
  LoopbackServer familyA;
  LoopbackServer familyB;
  RecordingWindow window;

  // Every host kind of one family at hostPort ("127.0.0.1:PORT").
  static void PointHostsAt(const std::string& hostPort, WebHostFamily family) {
    const std::wstring host = CCodeOperation::UTF_8ToUnicode(hostPort);
    for (int k = 0; k <= static_cast<int>(WebHostKind::SerialNumberSite); ++k) {
      const std::wstring key = WebHostSettingKey(static_cast<WebHostKind>(k), family);
      if (!key.empty()) ostrel_platform::SetSetting(key, host);
    }
  }

 private:
  // data.path() + name + "/", made now, as the host makes its folders.
  std::wstring Folder(const std::wstring& name) {
    const std::wstring path = data.file(name + L"/");
    std::filesystem::create_directories(data.narrowPath() + CCodeOperation::UnicodeToUTF_8(name));
    return path;
  }

};

}  // namespace ostrel_test
