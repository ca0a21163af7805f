// One rankings request from the host's GetData to the answer in its main
// window, against a loopback service, next to a bare libcurl GET of the same
// URL followed by the same parse. "x_bare" is module time over bare time:
// the fastest repetition of each over the other (a busy machine only adds
// time), and the medians beside it; "x_floor" is module time over a thread
// per request that only fetches and parses, the floor the design sets. Run
// with --benchmark_repetitions=N
// (default here 5).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/GetRankSofts.h"
#include "catalogue/RankSoftsMsg.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "web/CNetStreamExport.h"
#include "web/W3CHttp.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;

constexpr char kPath[] = "/protocol/GetRankSofts";
constexpr char kQuery[] = "?&platform=4&fw=4%2E4%2E2&isipad=0&imei=356938035643809";

std::string Answer(int items) {
  ostrel_test::NetStreamWriter w;
  w.Int(1).BeginStruct().Int(1).BeginStruct().String("softs").BeginList(items);
  for (int i = 0; i < items; ++i) {
    w.BeginStruct().Int(i);
    for (int t = 1; t <= 8; ++t) w.String("text " + std::to_string(t) + " of item " + std::to_string(i));
    w.EndStruct();
  }
  w.EndStruct().EndStruct();
  return w.bytes();
}

struct Fixture {
  explicit Fixture(int items) : body(Answer(items)) {
    host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, body));
    VxK2Corvane::SimulatedDeviceProperties phone;
    phone.deviceId = L"bench-phone";
    phone.deviceType = 0;
    phone.firmwareVersion = L"4.4.2";
    phone.imei = L"356938035643809";
    ModuleHost::Connect(phone);
  }
  std::string body;
  ModuleHost host;
};

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_ModuleRequest(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    RequestGetRankSoftsInfoMsg request;
    request.deviceId = L"bench-phone";
    request.GetData();
    if (!f.host.window.WaitForType<ResponseGetRankSoftsInfoMsg>(1, std::chrono::seconds(10))) {
      state.SkipWithError("no answer");
      break;
    }
    f.host.window.Clear();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.body.size()));
}

void BM_BareCurlAndParse(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  const std::string url = f.host.familyA.url(std::string(kPath) + kQuery);
  for (auto _ : state) {
    std::string bytes;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    VxNetResponse::CNetStreamExport reader;
    std::vector<RankSoftGroup> groups;
    if (reader.Load(bytes.data(), bytes.size())) ParseRankSoftGroups(reader, groups);
    benchmark::DoNotOptimize(groups);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.body.size()));
}

// The transport alone, for the share of the module's time spent fetching.
void BM_W3CHttpOnly(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  const std::string url = f.host.familyA.url(kPath);
  for (auto _ : state) {
    VxNetResponse::W3CHttp http(true);
    std::string bytes = http.Get(url, kQuery + 1);
    benchmark::DoNotOptimize(bytes);
  }
}

// The transport and the parse on a thread of their own, started and joined
// per request as the module's workers are: the floor the module's design
// sets, without the message center, the thread manager or the window.
void BM_W3CHttpAndParseOnNewThread(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  const std::string url = f.host.familyA.url(kPath);
  for (auto _ : state) {
    std::thread worker([&] {
      VxNetResponse::W3CHttp http(true);
      const std::string bytes = http.Get(url, kQuery + 1);
      VxNetResponse::CNetStreamExport reader;
      std::vector<RankSoftGroup> groups;
      if (reader.Load(bytes.data(), bytes.size())) ParseRankSoftGroups(reader, groups);
      benchmark::DoNotOptimize(groups);
    });
    worker.join();
  }
}

// The heap copy of a filled answer that SendTo hands the window, and its
// freeing: a share of the module's time the bare road does not have.
void BM_AnswerHeapCopy(benchmark::State& state) {
  const std::string bytes = Answer(static_cast<int>(state.range(0)));
  VxNetResponse::CNetStreamExport reader;
  std::vector<RankSoftGroup> groups;
  if (!reader.Load(bytes.data(), bytes.size()) || !ParseRankSoftGroups(reader, groups)) {
    state.SkipWithError("no records");
    return;
  }
  ResponseGetRankSoftsInfoMsg answer;
  for (RankSoftGroup& g : groups) {
    for (RankSoftItem& item : g.items) answer.softs.push_back(std::move(item));
  }
  for (auto _ : state) {
    auto* copy = new ResponseGetRankSoftsInfoMsg(answer);
    benchmark::DoNotOptimize(copy);
    delete copy;
  }
}

// 10 and 1,000 items. OSTREL_BENCH_ITERATIONS=N runs exactly N iterations
// of each, so that two runs under callgrind give the instructions of one
// request as (Ir(2N) - Ir(N)) / N.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
  if (const char* n = std::getenv("OSTREL_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

BENCHMARK(BM_ModuleRequest)->Apply(Sizes);
BENCHMARK(BM_BareCurlAndParse)->Apply(Sizes);
BENCHMARK(BM_W3CHttpOnly)->Apply(Sizes);
BENCHMARK(BM_W3CHttpAndParseOnNewThread)->Apply(Sizes);
BENCHMARK(BM_AnswerHeapCopy)->Apply(Sizes);

// Prints module time over bare time for each size after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.run_name.function_name;
      const std::string arg = r.run_name.args;
      const double t = r.GetAdjustedRealTime();
      std::map<std::string, Times>* side = name == "BM_ModuleRequest"      ? &module_
                                           : name == "BM_BareCurlAndParse" ? &bare_
                                           : name == "BM_W3CHttpAndParseOnNewThread" ? &floor_
                                                                           : nullptr;
      if (side == nullptr) continue;
      Times& times = (*side)[arg];
      if (r.run_type == Run::RT_Iteration) {
        times.fastest = times.fastest > 0 ? std::min(times.fastest, t) : t;
      } else if (r.aggregate_name == "median") {
        times.median = t;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [arg, t] : module_) {
      Print("x_bare", arg, t, bare_);
      Print("x_floor", arg, t, floor_);
    }
  }

 private:
  struct Times {
    double fastest = 0;
    double median = 0;
  };
  static void Print(const char* label, const std::string& arg, const Times& t,
                    const std::map<std::string, Times>& against) {
    auto it = against.find(arg);
    if (it == against.end() || it->second.fastest <= 0) return;
    std::printf("%s items=%s: %.2f (fastest), %.2f (medians)\n", label, arg.c_str(),
                t.fastest / it->second.fastest,
                it->second.median > 0 ? t.median / it->second.median : 0.0);
  }

  // module_ over bare_ is "x_bare"; over floor_ (a thread per request doing
  // only the fetch and the parse) "x_floor", the module's own share.
  std::map<std::string, Times> module_, bare_, floor_;
};

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions unless the command line asks otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5";
  bool given = false;
  for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  if (!given) args.push_back(reps.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
