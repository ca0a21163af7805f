// One update check of 5,000 records against a loopback service, next to a
// bare libcurl POST of the same body followed by a cJSON parse of the answer.
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <curl/curl.h>

#include <string>

#include "common/CCodeOperation.h"
#include "install/CGetAppUpdateInfo.h"
#include "support/ModuleHost.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;

// Both benchmarks build a Fixture before their timed loop, so making the answer and setting up the
// host stay outside the measurement. BM_UpdateCheck sends the Records() list through
// CGetAppUpdateInfo, while BM_BarePostAndParse sends a hand-built body, so the gap between the two
// times shows what the client adds. Identifier() names the records in the requests and in the
// answer alike, which keeps the two sides matched.
constexpr char kPath[] = "/service.ashx";
constexpr int kRecords = 5000;

std::wstring Identifier(int i) { return L"com.example.app" + std::to_wstring(i); }

AppUpdateList Records() {
  AppUpdateList list;
  for (int i = 0; i < kRecords; ++i) {
    auto r = std::make_shared<AppUpdateItem>();
    r->_identifier = Identifier(i);
    r->_versionCode = std::to_wstring(i);
    r->_oldVersion = L"1.0." + std::to_wstring(i);
    list.push_back(r);
  }
  return list;
}

std::string Answer() {
  std::string out = R"({"Code":0,"Result":[)";
  for (int i = 0; i < kRecords; ++i) {
    if (i != 0) out += ",";
    out += R"({"f_id":")" + std::to_string(i) + R"(","Name":"App )" + std::to_string(i) +
           R"(","Identifier":")" + CCodeOperation::ws2s(Identifier(i)) +
           R"(","OldVersion":"1.0","NewVersion":"2.0","VersionCode":"2","Update":"1",)"
           R"("Size":"1048576","URL":"http://d.invalid/app.apk","AddTime":"2012-12-12 12:12:12"})";
  }
  return out + "]}";
}

// answer is declared before host, so it is built first and destroyed last, and stays valid for as
// long as host exists.
struct Fixture {
  Fixture() : answer(Answer()) { host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, answer)); }
  std::string answer;
  ModuleHost host;
};

// libcurl may deliver one answer in several pieces, so each is appended. Returning anything but
// the full byte count makes libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_UpdateCheck(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    state.PauseTiming();
    // The list holds shared pointers, so it is rebuilt untimed for each pass; nothing a check
    // writes into the items can carry over.
    AppUpdateList items = Records();
    state.ResumeTiming();
    CGetAppUpdateInfo client(false, L"bench", L"en", L"P");
    client.imei = L"860000000000001";
    client.firmware = L"4.4.2";
    AppUpdateList results;
    if (!client.CheckUpdate(items, results, kUpdateByIdentifier, false) ||
        results.size() != kRecords) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("no answer");
      break;
    }
  }
}

void BM_BarePostAndParse(benchmark::State& state) {
  Fixture f;
  std::string body = "&installedSofts=";
  for (int i = 0; i < kRecords; ++i) {
    // Record 7 becomes "com.example.app7,7,1.0.7;".
    body += CCodeOperation::ws2s(Identifier(i)) + "," + std::to_string(i) + ",1.0." +
            std::to_string(i) + ";";
  }
  const std::string url = f.host.familyA.url(kPath);
  for (auto _ : state) {
    std::string bytes;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl keeps only the pointer, so body must outlive the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    cJSON* root = cJSON_Parse(bytes.c_str());
    int n = cJSON_GetArraySize(cJSON_GetObjectItem(root, "Result"));
    benchmark::DoNotOptimize(n);
    cJSON_Delete(root);
  }
}

// Waiting for the server uses little CPU time on this thread, so wall time is measured.
BENCHMARK(BM_UpdateCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePostAndParse)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
