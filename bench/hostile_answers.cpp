// What one hostile answer makes the module do, per answer byte: for each
// reader of outside input, an answer of 1, 4 and 16 MiB shaped for the most
// work (the tiniest elements the reader takes, placeholders repeated, a long
// template), served on the loopback service and run through its worker as
// the host runs it (request through the message center, the worker to its
// end). Each row prints the wall time and the peak resident memory above the
// run's start, both per answer byte; both should stay level from 1 to
// 16 MiB, the memory under 32 bytes per answer byte.
//
// The peak includes the loopback service's copy of the body it sends (about
// 1 byte per answer byte) and the host window's copies of the answers.
// "Net.MaxBinaryAnswerBytes" (8 MiB) is raised for the run, so the binary
// reader itself is measured at 16 MiB rather than the cap refusing the
// answer.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"
#include "support/WholeKinds.h"

namespace {

using namespace ostrel_test;

constexpr size_t kMiB = 1024 * 1024;

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string key = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return 0;
}

// Hands freed memory back first (so an earlier row's freed heap does not
// hide this row's growth), then writing "5" to clear_refs starts the peak
// (VmHWM) again from the present size.
void ResetPeakResident() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// `element` repeated (comma-separated when `comma`) until the whole text
// around it reaches `bytes`.
std::string Fill(const std::string& head, const std::string& element, const std::string& tail,
                 size_t bytes, bool comma) {
  std::string text = head;
  text.reserve(bytes + element.size() + tail.size() + 1);
  bool first = true;
  while (text.size() + element.size() + tail.size() + 1 < bytes) {
    if (comma && !first) text += ',';
    text += element;
    first = false;
  }
  return text + tail;
}

// ---- the hostile answers --------------------------------------------------------

// Binary list: a count and that many empty structures (4 bytes each).
std::string BinaryList(size_t bytes) {
  const size_t n = (bytes - 32) / 4;
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(static_cast<int32_t>(n));
  for (size_t i = 0; i < n; ++i) w.BeginStruct().EndStruct();
  w.EndStruct();
  return w.bytes();
}

std::string XmlList(size_t bytes) {
  return Fill(R"(<?xml version="1.0"?><root><list name="qpk" ver="99">)", "<soft/>",
              "</list></root>", bytes, false);
}

std::string JsonList(size_t bytes) {
  return Fill(R"({"version":"99","Code":0,"Item":[)", "{}", "]}", bytes, true);
}

std::string SoftList(size_t bytes) {
  return Fill("<fileinfo>", "<soft>7|a</soft>", "</fileinfo>", bytes, false);
}

std::string WebAppList(size_t bytes) {
  return Fill(R"({"code":0,"cnt":1,"data":[)", "{}", "]}", bytes, true);
}

// Half the answer a template of repeated placeholders, half tiny elements.
std::string SuggestionTemplate(size_t bytes) {
  const std::string url = Fill("http://dl/", "{index}", "", bytes / 2, false);
  return Fill(R"({"code":0,"cnt":1,"result":{"downloadUrl":")" + url + R"(","apps":[)", "{}",
              "]}}", bytes, true);
}

// ---- the rows ------------------------------------------------------------------

struct Row {
  const char* name;
  std::string (*answer)(size_t bytes);
  // Serves the answer at the reader's addresses.
  void (*serve)(ModuleHost& host, const std::string& answer);
  // Sends the request as the host does.
  void (*send)(ModuleHost& host);
};

void ServeAt(ModuleHost& host, const char* path, const std::string& answer) {
  host.familyA.Serve(path, LoopbackServer::Reply::Page(200, answer));
}

const SampleDevice& Android() { return SampleDevices()[0]; }

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"binary list (rankings)", BinaryList,
       [](ModuleHost& h, const std::string& a) { ServeAt(h, "/protocol/GetRankSofts", a); },
       [](ModuleHost&) { kinds::Rankings(Android(), 0, ""); }},
      {"XML list (QPK white list)", XmlList,
       [](ModuleHost& h, const std::string& a) {
         h.familyA.Serve("/soft/all/controller.ashx", [a](const LoopbackServer::Request& r) {
           return LoopbackServer::Reply::Page(
               200, r.query.find("getversion=true") != std::string::npos ? "<Version>99</Version>" : a);
         });
       },
       [](ModuleHost&) { kinds::QpkWhiteList(Android(), 0, ""); }},
      {"JSON list (toolbox)", JsonList,
       [](ModuleHost& h, const std::string& a) {
         ServeAt(h, "/tools/version", R"({"Code":0,"version":99})");
         ServeAt(h, "/tools/data", a);
       },
       [](ModuleHost& h) { kinds::ToolboxList(Android(), 0, h.familyA.url("")); }},
      {"soft list (iTunes id look-up)", SoftList,
       [](ModuleHost& h, const std::string& a) { ServeAt(h, "/xmlcontroller.ashx", a); },
       [](ModuleHost& h) {
         // An iOS device and no list address: only the soft list is fetched.
         RequestRecommendSoftMsg r;
         r.deviceId = L"iphone-jailbroken";
         r.identifier = L"sample.app.0";
         r.basePath = h.data.file(std::wstring(L"recommend/app.dat"));
         r.language = L"en";
         r.GetData();
       }},
      {"web-application list (search)", WebAppList,
       [](ModuleHost& h, const std::string& a) { ServeAt(h, "/service.ashx", a); },
       [](ModuleHost&) { kinds::WebAppSearch(Android(), 0, ""); }},
      {"suggestion template", SuggestionTemplate,
       [](ModuleHost& h, const std::string& a) { ServeAt(h, "/service.ashx", a); },
       [](ModuleHost&) {
         RequestWebAppSearchMsg r;
         r.keyword = L"atlas";
         r.deviceId = L"android-1";
         r.platform = 0;
         r.kindText = L"Soft";
         r.fw = L"4.4.2";
         r.pageSize = 5;
         r.useSuggestion = true;
         r.GetData();
       }},
  };
  return rows;
}

void BM_HostileAnswer(benchmark::State& state) {
  const Row& row = Rows().at(static_cast<size_t>(state.range(0)));
  const size_t bytes = static_cast<size_t>(state.range(1)) * kMiB;
  ScopedSetting binaryCap(L"Net.MaxBinaryAnswerBytes", std::to_wstring(64 * kMiB));
  ScopedSetting stall(L"Net.StallTimeoutMs", L"2000");
  ModuleHost host;
  ConnectSampleDevices();
  {
    const std::string answer = row.answer(bytes);
    row.serve(host, answer);
  }
  for (auto _ : state) {
    host.window.Clear();
    ResetPeakResident();
    const long startKb = StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    row.send(host);
    const bool ended = host.WaitForWorkers(std::chrono::seconds(300));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peakBytes = (StatusKb("VmHWM") - startKb) * 1024.0;
    host.window.Clear();
    if (!ended) state.SkipWithError("the worker did not end");
    const double nsPerByte = seconds * 1e9 / static_cast<double>(bytes);
    const double memPerByte = peakBytes / static_cast<double>(bytes);
    std::printf("%-32s %3zu MiB: %8.2f ns/byte  %7.2f B/byte peak%s\n", row.name, bytes / kMiB,
                nsPerByte, memPerByte, memPerByte > 32 ? "  (over 32)" : "");
    std::fflush(stdout);
    state.counters["ns_per_byte"] = nsPerByte;
    state.counters["peak_bytes_per_byte"] = memPerByte;
  }
}

void Arguments(benchmark::internal::Benchmark* b) {
  for (int row = 0; row < static_cast<int>(Rows().size()); ++row)
    for (int mib : {1, 4, 16}) b->Args({row, mib});
}

BENCHMARK(BM_HostileAnswer)->Apply(Arguments)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
