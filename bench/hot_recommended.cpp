// A hot-recommendation answer of 2,000 items from the host's GetData to its
// 1122, answered from the cache against fetched from a loopback service
// each time. "x_cached" is fetched time over cached time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "catalogue/HotRecommendCacheTestPeer.h"
#include "catalogue/HotRecommendedMsg.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;

constexpr int kItems = 2000;

// Each item holds 13 values written in a fixed order. The index goes into the int64 and five of
// the texts, so no two items are alike.
std::string Answer() {
  ostrel_test::NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(kItems);
  for (int i = 0; i < kItems; ++i) {
    const std::string n = std::to_string(i);
    w.BeginStruct().String("name " + n).String("two " + n).String("three " + n).String("four");
    w.Int64(i).String("six " + n).Int(7).Int(8).String("nine").String("ten").Int(11);
    w.String("twelve " + n).Byte(1).EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

struct Fixture {
  Fixture() {
    HotRecommendCacheTestPeer::Clear();
    host.familyB.Serve("/protocol/gethotrecommended", LoopbackServer::Reply::Page(200, Answer()));
  }
  // Runs before host is destroyed and leaves the cache empty for the next benchmark.
  ~Fixture() { HotRecommendCacheTestPeer::Clear(); }

  // One full round trip, false if no group end arrives within 10 seconds. The window is cleared
  // last, after the workers have finished; otherwise a message left from this request could
  // satisfy the next call's wait.
  bool AskOnce() {
    RequestHotRecommendedMsg request;
    request.platform = 512;
    request.GetData();
    const bool ok = host.window.WaitForCount(ostrel_test::kMsgGroupEnd, 1, std::chrono::seconds(10));
    host.WaitForWorkers();
    host.window.Clear();
    return ok;
  }

  ModuleHost host;
};

void BM_HotCached(benchmark::State& state) {
  Fixture f;
  // An untimed first request fills the cache. If it fails, the error keeps the loop from running.
  if (!f.AskOnce()) state.SkipWithError("no answer");
  for (auto _ : state) {
    if (!f.AskOnce()) {
      // SkipWithError does not leave a loop already entered, so the break is needed.
      state.SkipWithError("no answer");
      break;
    }
  }
}

void BM_HotFetched(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    // Each answer can refill the cache, so it is emptied before every request, inside the timed
    // part.
    HotRecommendCacheTestPeer::Clear();
    if (!f.AskOnce()) {
      state.SkipWithError("no answer");
      break;
    }
  }
}

// Wall time is used because the benchmark thread mostly waits while other threads do the work.
BENCHMARK(BM_HotCached)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HotFetched)->Unit(benchmark::kMicrosecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.benchmark_name();
      // Matched by prefix, since UseRealTime adds "/real_time" to the name.
      if (name.rfind("BM_HotCached", 0) == 0) cached_ = r.GetAdjustedRealTime();
      if (name.rfind("BM_HotFetched", 0) == 0) fetched_ = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Both times are in microseconds, so the unit cancels: 1000 fetched over 200 cached prints
    // 5.00.
    if (cached_ > 0) std::printf("x_cached items=%d: %.2f\n", kItems, fetched_ / cached_);
  }

 private:
  double cached_ = 0, fetched_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
