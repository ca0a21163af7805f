// A host that uses the installed package only: it points every host kind at
// one web service, asks for one device's rankings through the message
// center, prints the answer its main window receives and shuts down.
// Exits 0 when the answer came within 30 s and holds at least one record.
//
//   ostrel_consumer HOST:PORT
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/RankSoftsMsg.h"
#include "common/CCodeOperation.h"
#include "core/BaseMessage.h"
#include "device/DeviceManager.h"
#include "entry/Ostrel.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "web/WebHosts.h"
#include "win32/Settings.h"
#include "win32/Window.h"

namespace {

// Every host kind of both families at hostPort, as the example host does.
void PointHostsAt(const std::string& hostPort) {
  const std::wstring host = CCodeOperation::UTF_8ToUnicode(hostPort);
  for (int k = 0; k <= static_cast<int>(WebHostKind::SerialNumberSite); ++k) {
    for (WebHostFamily family : {WebHostFamily::A, WebHostFamily::B}) {
      const std::wstring key = WebHostSettingKey(static_cast<WebHostKind>(k), family);
      if (!key.empty()) ostrel_platform::SetSetting(key, host);
    }
  }
}

// The host's main window: keeps the rankings answer, frees every copy it owns.
class MainWindow {
 public:
  MainWindow() {
    hwnd_ = CreateMessageWindow([this](HWND, UINT msg, WPARAM, LPARAM lp) -> LRESULT {
      if (msg != WM_OSTREL_DELIVER || lp == 0) return 0;
      std::unique_ptr<IMessage> owned(reinterpret_cast<IMessage*>(lp));
      if (auto* r = dynamic_cast<const ResponseGetRankSoftsInfoMsg*>(owned.get())) {
        std::lock_guard<std::mutex> g(mu_);
        answer_ = *r;
        cv_.notify_all();
      }
      return 0;
    });
  }
  ~MainWindow() { DestroyWindow(hwnd_); }

  HWND handle() const { return hwnd_; }

  std::optional<ResponseGetRankSoftsInfoMsg> WaitForAnswer(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> g(mu_);
    cv_.wait_for(g, limit, [&] { return answer_.has_value(); });
    return answer_;
  }

 private:
  HWND hwnd_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<ResponseGetRankSoftsInfoMsg> answer_;  // guarded by mu_
};

int Width(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s HOST:PORT\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "ostrel-consumer-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = folder;
  fs::create_directories(root / "data");
  fs::create_directories(root / "logs");
  auto wide = [](const fs::path& p) { return CCodeOperation::UTF_8ToUnicode(p.string()); };

  CConfig* config = CConfig::GetInstance();
  config->language = L"en";
  config->cacheDir = wide(root / "data") + L"/";
  config->dataDir = config->cacheDir;
  config->mainIniPath = wide(root / "client.ini");
  LogHelper::GetInstance()->SetFolder(wide(root / "logs") + L"/");
  PointHostsAt(argv[1]);

  MainWindow window;
  Singleton::_hWnd = window.handle();

  VxK2Corvane::SimulatedDeviceProperties phone;
  phone.deviceId = L"consumer-phone";
  phone.deviceType = 0;  // Android
  phone.firmwareVersion = L"4.4.2";
  phone.imei = L"356938035643809";
  VxK2Corvane::DeviceManager::GetInstance()->RegisterSimulatedDevice(phone);

  Ostrel::GetInstance()->Init();

  RequestGetRankSoftsInfoMsg ranking;
  ranking.deviceId = phone.deviceId;
  ranking.GetData();
  std::printf("asked %s for the rankings (task %d)\n", argv[1], ranking.taskId);

  const std::optional<ResponseGetRankSoftsInfoMsg> answer =
      window.WaitForAnswer(std::chrono::seconds(30));
  // Workers end soon after their answer; without one, wait no longer.
  Singleton::GetThreadManager()->WaitAll(answer ? 30000 : 1000);
  Ostrel::Release();
  Singleton::_hWnd = nullptr;
  LogHelper::GetInstance()->SetFolder(L"");
  std::error_code ignored;
  fs::remove_all(root, ignored);

  if (!answer) {
    std::fprintf(stderr, "no answer within 30 s\n");
    return 1;
  }
  std::printf("rankings for %s (task %d): %zu softs, %zu others\n",
              CCodeOperation::UnicodeToUTF_8(answer->deviceId).c_str(), answer->taskId,
              answer->softs.size(), answer->others.size());
  for (const auto* items : {&answer->softs, &answer->others}) {
    for (const RankSoftItem& i : *items) {
      std::printf("    #%d %.*s %.*s\n", i.id, Width(i.text1), i.text1.data(), Width(i.text3),
                  i.text3.data());
    }
  }
  if (answer->softs.empty() && answer->others.empty()) {
    std::fprintf(stderr, "the answer holds no records\n");
    return 1;
  }
  std::printf("done\n");
  return 0;
}
