// A small host that drives the library the way the suite does: it sets up
// the framework (settings, logs, data folders, a main window), connects a
// simulated phone, starts the module, asks for the rankings and the editor
// picks, prints the answers that reach its window, and shuts down.
//
// The web services are a sample service on 127.0.0.1 with built-in answers,
// unless a settings file given as the first argument points the host kinds
// elsewhere ([Settings] Host.Main.A=..., Host.Store.A=...).
//
//   ostrel_example [settings.ini]
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/RankSoftsMsg.h"
#include "common/CCodeOperation.h"
#include "core/BaseMessage.h"
#include "device/DeviceManager.h"
#include "entry/Ostrel.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/LoopbackServer.h"
#include "support/NetStreamWriter.h"
#include "win32/Settings.h"
#include "win32/Window.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::NetStreamWriter;

struct SampleApp {
  int id;
  const char* name;
  const char* version;
  const char* icon;
  const char* size;
};

const SampleApp kSampleApps[] = {
    {101, "Pocket Atlas", "3.2.0", "http://icons.invalid/atlas.png", "18.4 MB"},
    {102, "Tide Tables", "1.9.4", "http://icons.invalid/tide.png", "6.1 MB"},
    {103, "Quiet Notes", "5.0.1", "http://icons.invalid/notes.png", "2.7 MB"},
};

// One item: id, then texts in wire order; texts 3 and 6 are what the host
// must have to show an item (here the version and the icon).
void WriteItem(NetStreamWriter& w, const SampleApp& app, int texts) {
  const char* values[9] = {app.name, "Utilities", app.version, "4.5", "Free",
                           app.icon, app.size, "sample", "editor's choice"};
  w.BeginStruct().Int(app.id);
  for (int i = 0; i < texts; ++i) w.String(values[i]);
  w.EndStruct();
}

std::string RankingAnswer() {
  NetStreamWriter w;
  w.Code(0).Int(1).BeginStruct().Int(2);
  for (const char* group : {"softs", "games"}) {
    w.BeginStruct().String(group).BeginList(3);
    for (const SampleApp& app : kSampleApps) WriteItem(w, app, 8);
    w.EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

std::string EditorAnswer() {
  NetStreamWriter w;
  w.Code(0).Int(1).BeginStruct().BeginList(3);
  for (const SampleApp& app : kSampleApps) WriteItem(w, app, 9);
  w.EndStruct();
  return w.bytes();
}

std::unique_ptr<LoopbackServer> StartSampleService() {
  auto server = std::make_unique<LoopbackServer>();
  server->Serve("/protocol/GetRankSofts", LoopbackServer::Reply::Page(200, RankingAnswer()));
  server->Serve("/protocol/GetRecommendSoftsByEditer",
                LoopbackServer::Reply::Page(200, EditorAnswer()));
  server->Serve("/controller.ashx", [](const LoopbackServer::Request& r) {
    bool ranking = r.query.find("act=getranksofts") != std::string::npos;
    return LoopbackServer::Reply::Page(200, ranking ? RankingAnswer() : EditorAnswer());
  });
  const std::wstring host = CCodeOperation::UTF_8ToUnicode(server->hostPort());
  for (const wchar_t* key : {L"Host.Main.A", L"Host.Main.B", L"Host.Store.A", L"Host.Store.B"}) {
    ostrel_platform::SetSetting(key, host);
  }
  return server;
}

// The host's main window: prints each answer and frees the copy it owns.
class MainWindow {
 public:
  MainWindow() {
    hwnd_ = CreateMessageWindow([this](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
      if (msg == WM_OSTREL_DELIVER && lp != 0) {
        std::unique_ptr<IMessage> owned(reinterpret_cast<IMessage*>(lp));
        Print(*owned);
        std::lock_guard<std::mutex> g(mu_);
        ++received_;
        cv_.notify_all();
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
      std::printf("    #%d %s %s (%s)\n", i.id, i.text1.c_str(), i.text3.c_str(), i.text7.c_str());
    }
  }

  static void Print(const IMessage& m) {
    if (auto* r = dynamic_cast<const ResponseGetRankSoftsInfoMsg*>(&m)) {
      std::printf("rankings for %s (task %d)\n",
                  CCodeOperation::UnicodeToUTF_8(r->deviceId).c_str(), r->taskId);
      PrintItems("softs", r->softs);
      PrintItems("others", r->others);
    } else if (auto* e = dynamic_cast<const ResponseEditerRecommendInfoMsg*>(&m)) {
      std::printf("editor picks for %s (task %d): %zu\n",
                  CCodeOperation::UnicodeToUTF_8(e->deviceId).c_str(), e->taskId, e->items.size());
      for (const EditerRecommendItem& i : e->items) {
        std::printf("    #%d %s %s\n", i.id, i.text1.c_str(), i.text9.c_str());
      }
    }
    std::fflush(stdout);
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

  std::unique_ptr<LoopbackServer> service;
  if (argc > 1) {
    if (!config->Load(CCodeOperation::UTF_8ToUnicode(argv[1]))) {
      std::fprintf(stderr, "cannot read settings file %s\n", argv[1]);
      return 1;
    }
  } else {
    service = StartSampleService();
    std::printf("sample service on %s\n", service->hostPort().c_str());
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
  for (const auto& device : {phone, tablet}) {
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
  std::printf("started tasks %d, %d and %d\n", ranking.taskId, editor.taskId,
              tabletRanking.taskId);

  const bool answered = window.WaitFor(3, std::chrono::seconds(30));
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
