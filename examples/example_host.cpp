// A small host that drives the library the way the suite does: it sets up
// the framework (settings, logs, data folders, a main window), connects a
// few simulated devices, starts the module, asks for the rankings, the editor
// picks, the hot recommendations, a web application search, a local-package
// update check, a device picture and the toolbox list, prints the records
// that reach its window, and shuts down.
//
// The web services are the sample services on 127.0.0.1, unless a settings
// file given as the first argument points the host kinds elsewhere
// ([Settings] Host.Main.A=..., Host.Store.A=..., one key per host kind).
//
//   ostrel_example [settings.ini]
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/HotRecommendedMsg.h"
#include "catalogue/RankSoftsMsg.h"
#include "catalogue/WebAppSearchMsg.h"
#include "common/CCodeOperation.h"
#include "content/DevicePhoneImageMsg.h"
#include "content/PcSuiteDataMsg.h"
#include "core/BaseMessage.h"
#include "device/DeviceManager.h"
#include "entry/Ostrel.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "install/LocalAppUpdateMsg.h"
#include "support/LoopbackServer.h"
#include "support/SampleServices.h"
#include "web/WebHosts.h"
#include "win32/Settings.h"
#include "win32/Window.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::SampleServices;

// The sample services on one server; every host kind of both families
// points at it.
struct SampleService {
  SampleService() {
    samples.ServeOn(server);
    const std::wstring host = CCodeOperation::UTF_8ToUnicode(server.hostPort());
    for (int k = 0; k <= static_cast<int>(WebHostKind::SerialNumberSite); ++k) {
      for (WebHostFamily family : {WebHostFamily::A, WebHostFamily::B}) {
        const std::wstring key = WebHostSettingKey(static_cast<WebHostKind>(k), family);
        if (!key.empty()) ostrel_platform::SetSetting(key, host);
      }
    }
  }
  SampleServices samples;  // outlives the server's serving
  LoopbackServer server;
};

// The host's main window: prints each answer and frees the copy it owns.
class MainWindow {
 public:
  MainWindow() {
    hwnd_ = CreateMessageWindow([this](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
      // 1123 begins a group, 1124 delivers, 1122 ends a group; the window
      // owns each copy in lParam.
      if ((msg == WM_OSTREL_DELIVER || msg == WM_USER + 98 || msg == WM_USER + 99) && lp != 0) {
        std::unique_ptr<IMessage> owned(reinterpret_cast<IMessage*>(lp));
        if (Print(msg, *owned)) {
          std::lock_guard<std::mutex> g(mu_);
          ++received_;
          cv_.notify_all();
        }
      }
      return 0;
    });
  }
  ~MainWindow() { DestroyWindow(hwnd_); }

  HWND handle() const { return hwnd_; }

  bool WaitFor(int count, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, limit, [&] { return received_ >= count; });
  }

 private:
  static void PrintItems(const char* title, const std::vector<RankSoftItem>& items) {
    std::printf("  %s: %zu\n", title, items.size());
    for (const RankSoftItem& i : items) {
      std::printf("    #%d %.*s %.*s (%.*s)\n", i.id, Width(i.text1), i.text1.data(), Width(i.text3),
                  i.text3.data(), Width(i.text7), i.text7.data());
    }
  }

  static std::string Narrow(const std::wstring& w) { return CCodeOperation::UnicodeToUTF_8(w); }
  // A record text's length for "%.*s".
  static int Width(std::string_view text) { return static_cast<int>(text.size()); }

  // Prints a record; true when it is a request's final answer.
  static bool Print(UINT msg, const IMessage& m) {
    const bool end = msg == WM_USER + 98;
    const bool deliver = msg == WM_OSTREL_DELIVER;
    bool final = false;
    if (auto* h = dynamic_cast<const ResponseHotRecommendedMsg*>(&m)) {
      if (end) {
        std::printf("hot recommendations for %s (task %d): %zu\n", Narrow(h->deviceId).c_str(),
                    h->groupTaskId, h->items.size());
        for (const HotRecommendedSoft& i : h->items)
          std::printf("    %s, %s (%s)\n", Narrow(i.text1).c_str(), Narrow(i.text4).c_str(),
                      Narrow(i.text5).c_str());
        final = true;
      }
    } else if (auto* w = dynamic_cast<const ResponseWebAppSearchMsg*>(&m)) {
      if (deliver)
        std::printf("web application search \"%s\" (task %d): #%d %s\n", Narrow(w->keyword).c_str(),
                    w->groupTaskId, w->item.f_id, Narrow(w->item.f_name).c_str());
      if (end) {
        std::printf("web application search \"%s\" done, %d found\n", Narrow(w->keyword).c_str(),
                    w->count);
        final = true;
      }
    } else if (auto* u = dynamic_cast<const Response_AppUpdateInfoMsg*>(&m)) {
      if (deliver)
        for (const AppUpdateItem& i : u->items)
          std::printf("update check %d: %s %s -> %s\n", u->LocalAppMsgBase::taskId,
                      Narrow(i._identifier).c_str(), Narrow(i._installedVersion).c_str(),
                      Narrow(i._newVersion).c_str());
      if (end) {
        std::printf("update check %d done\n", u->LocalAppMsgBase::taskId);
        final = true;
      }
    } else if (auto* p = dynamic_cast<const ResponseDevicePhoneImageMsg*>(&m)) {
      std::printf("device picture for %s (task %d): %s, screen %dx%d at %d,%d, file %s\n",
                  Narrow(p->deviceId).c_str(), p->imageTaskId, p->success ? "saved" : "none",
                  p->screenWidth, p->screenHeight, p->screenStartX, p->screenStartY,
                  Narrow(p->imagePath).c_str());
      final = true;
    } else if (auto* t = dynamic_cast<const ResponsePcSuiteDataMsg*>(&m)) {
      std::printf("toolbox list (task %d), version %d\n", t->toolTaskId, t->listVersion);
      // Keyed by platform: -1 all, 1 iPhone, 0 any other.
      for (const auto& [platform, tools] : t->tools)
        for (const ToolItem& i : tools)
          std::printf("    [%d] %s %s %s, icon %s\n", platform, Narrow(i.value).c_str(),
                      Narrow(i.name).c_str(), Narrow(i.fileVersion).c_str(),
                      i.iconPath.empty() ? "none" : Narrow(i.iconPath).c_str());
      final = true;
    } else if (auto* r = dynamic_cast<const ResponseGetRankSoftsInfoMsg*>(&m)) {
      std::printf("rankings for %s (task %d)\n",
                  CCodeOperation::UnicodeToUTF_8(r->deviceId).c_str(), r->taskId);
      PrintItems("softs", r->softs);
      PrintItems("others", r->others);
      final = true;
    } else if (auto* e = dynamic_cast<const ResponseEditerRecommendInfoMsg*>(&m)) {
      std::printf("editor picks for %s (task %d): %zu\n",
                  CCodeOperation::UnicodeToUTF_8(e->deviceId).c_str(), e->taskId, e->items.size());
      for (const EditerRecommendItem& i : e->items) {
        std::printf("    #%d %.*s %.*s\n", i.id, Width(i.text1), i.text1.data(), Width(i.text9),
                    i.text9.data());
      }
      final = true;
    }
    std::fflush(stdout);
    return final;
  }

  HWND hwnd_;
  std::mutex mu_;
  std::condition_variable cv_;
  int received_ = 0;  // guarded by mu_
};

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "ostrel-example";
  fs::create_directories(root / "logs");
  fs::create_directories(root / "data");

  CConfig* config = CConfig::GetInstance();
  config->language = L"en";
  auto wide = [](const fs::path& p) { return CCodeOperation::UTF_8ToUnicode(p.string()); };
  config->cacheDir = wide(root / "data") + L"/";
  config->dataDir = config->cacheDir;
  config->mainIniPath = wide(root / "client.ini");
  LogHelper::GetInstance()->SetFolder(wide(root / "logs") + L"/");

  config->phoneImageDir = wide(root / "pictures") + L"/";
  fs::create_directories(root / "pictures");
  config->toolIconDir = wide(root / "tools") + L"/";
  config->toolsIniPath = wide(root / "tools.ini");
  config->toolsCachePath = wide(root / "tools" / "list.json");

  std::unique_ptr<SampleService> service;
  if (argc > 1) {
    if (!config->Load(CCodeOperation::UTF_8ToUnicode(argv[1]))) {
      std::fprintf(stderr, "cannot read settings file %s\n", argv[1]);
      return 1;
    }
  } else {
    service = std::make_unique<SampleService>();
    std::printf("sample service on %s\n", service->server.hostPort().c_str());
  }

  MainWindow window;
  Singleton::_hWnd = window.handle();

  // An Android phone is served by the main host, an iPad that is not
  // jailbroken by the store host.
  VxK2Corvane::SimulatedDeviceProperties phone;
  phone.deviceId = L"example-phone";
  phone.deviceType = 0;
  phone.firmwareVersion = L"4.4.2";
  phone.imei = L"356938035643809";
  VxK2Corvane::SimulatedDeviceProperties tablet;
  tablet.deviceId = L"example-tablet";
  tablet.deviceType = 1;
  tablet.firmwareVersion = L"7.1.2";
  tablet.isPad = true;
  // An iPhone for the device picture.
  VxK2Corvane::SimulatedDeviceProperties iphone;
  iphone.deviceId = L"example-iphone";
  iphone.deviceType = 1;
  iphone.firmwareVersion = L"8.1";
  iphone.productType = L"iPhone6,1";
  iphone.deviceColor = L"white";
  iphone.enclosureColor = L"#gold";
  for (const auto& device : {phone, tablet, iphone}) {
    VxK2Corvane::DeviceManager::GetInstance()->RegisterSimulatedDevice(device);
  }

  Ostrel::GetInstance()->Init();

  RequestGetRankSoftsInfoMsg ranking;
  ranking.deviceId = phone.deviceId;
  ranking.GetData();
  RequestEditerRecommendInfoMsg editor;
  editor.deviceId = phone.deviceId;
  editor.GetData();
  RequestGetRankSoftsInfoMsg tabletRanking;
  tabletRanking.deviceId = tablet.deviceId;
  tabletRanking.jailbroken = false;
  tabletRanking.GetData();

  RequestHotRecommendedMsg hot;
  hot.deviceId = phone.deviceId;
  hot.platform = 512;  // Android
  hot.fw = phone.firmwareVersion;
  hot.resolution = L"720*1280";
  hot.type = 2;
  hot.GetData();

  RequestWebAppSearchMsg search;
  search.keyword = L"atlas";
  search.deviceId = phone.deviceId;
  search.kindText = L"Soft";
  search.fw = phone.firmwareVersion;
  search.imei = phone.imei;
  search.pageSize = 5;
  search.mainHostVariant = true;
  search.GetData();

  // The host's own key for the check comes back in every answer.
  Requeset_AppUpdateInfoMsg updates;
  updates.deviceId = phone.deviceId;
  updates.LocalAppMsgBase::taskId = 7;
  for (const wchar_t* id : {L"sample.app.0", L"sample.app.1", L"sample.app.2"}) {
    LocalAppItemInfo local;
    local.slot1Number = 3;
    local.app.identifier = id;
    local.app.version = L"1.0";
    local.app.versionCode = 1;
    updates.mode0Apps.push_back(local);
  }
  updates.GetData();

  RequestDevicePhoneImageMsg picture;
  picture.deviceId = iphone.deviceId;
  picture.imagePath = wide(root / "pictures" / "example-iphone.png");
  picture.GetData();

  // The host names the toolbox list's two addresses; this host keeps them
  // on its main host.
  RequestPcSuiteDataMsg toolbox;
  toolbox.dataUrl = BuildWebUrl(WebHostKind::Main, L"/tools/data");
  toolbox.versionUrl = BuildWebUrl(WebHostKind::Main, L"/tools/version");
  toolbox.Send();

  std::printf("started tasks %d, %d, %d, %d, %d, check %d, picture %d\n", ranking.taskId,
              editor.taskId, tabletRanking.taskId, hot.taskId, search.taskId,
              updates.LocalAppMsgBase::taskId, picture.imageTaskId);

  const int expected = 8;
  const bool answered = window.WaitFor(expected, std::chrono::seconds(30));
  // Workers end soon after their answer; without answers, wait no longer.
  Singleton::GetThreadManager()->WaitAll(answered ? 30000 : 1000);
  Ostrel::Release();
  Singleton::_hWnd = nullptr;
  if (!answered) {
    std::fprintf(stderr, "no answers within 30 s\n");
    return 1;
  }
  std::printf("done\n");
  return 0;
}
