// The mixed load: 8 host threads send 500 requests of every network kind,
// for the sample devices in turn, against the sample services; then the same
// with one service in five misbehaving (SampleServices::OneInFive) under a
// stall time-out of 2 s (shorter ones end good answers too when thousands of
// requests share the machine). Each run checks that every request got
// exactly one final answer (of its failure sort where its service
// misbehaves) and prints the wall time, the answers per second and the peak
// resident memory of that run alone (the peak is reset before each run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "catalogue/HotRecommendCacheTestPeer.h"
#include "support/ModuleHost.h"
#include "support/SampleServices.h"
#include "support/ScopedSetting.h"
#include "support/WholeKinds.h"

namespace {

using namespace ostrel_test;

constexpr int kThreads = 8;
constexpr int kPerKind = 500;

// The kernel's peak resident size of this process (VmHWM), in kB; writing
// "5" to clear_refs starts it again from the present size.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Run(benchmark::State& state, const std::map<std::string, Misbehaviour>& faults) {
  HotRecommendCacheTestPeer::Clear();
  SampleServices samples;  // outlives the servers that call it
  ModuleHost host;
  samples.ServeOn(host.familyA);
  samples.ServeOn(host.familyB);
  ConnectSampleDevices();
  for (const auto& [name, fault] : faults) samples.SetFault(name, fault);
  const int total = kPerKind * static_cast<int>(Kinds().size());

  for (auto _ : state) {
    ResetPeakResident();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<SentRequest> sent =
        SendRequests(total, kThreads, faults, host.familyA.url(""));
    const size_t due = AnswersDue(sent);
    // Counting finished answers walks every record: do it a few times a
    // second, not on every message.
    const auto limit = start + std::chrono::seconds(120);
    bool all = false;
    while (!all && std::chrono::steady_clock::now() < limit) {
      host.window.WaitForCount(host.window.Count() + 100000, std::chrono::milliseconds(100));
      all = host.window.WaitFor(
          [&](const std::vector<WindowRecord>& r) { return FinishedCount(r) >= due; },
          std::chrono::milliseconds(0));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host.WaitForWorkers(std::chrono::seconds(30));
    const double peakMb = PeakResidentKb() / 1024.0;
    std::string fault = all ? "" : "not every request was answered; ";
    const std::vector<WindowRecord> records = host.window.Take();
    for (const std::string& f : VerifyAnswers(sent, records)) fault += f + "; ";
    ReleaseAnswers(records);
    if (!samples.Unserved().empty()) fault += "requests no sample serves; ";
    std::printf("%s: %zu kinds, %d requests, %.3f s wall, %.0f answers/s, peak resident %.1f MB%s%s\n",
                faults.empty() ? "mixed load" : "mixed load, one service in five misbehaving",
                Kinds().size(), total, seconds, total / seconds, peakMb,
                fault.empty() ? "" : ": ", fault.c_str());
    std::fflush(stdout);
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    state.counters["answers_per_s"] = total / seconds;
    state.counters["peak_rss_mb"] = peakMb;
  }
  HotRecommendCacheTestPeer::Clear();
}

void BM_MixedLoad(benchmark::State& state) { Run(state, {}); }

void BM_MixedLoadMisbehaving(benchmark::State& state) {
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"2000");
  ScopedSetting stall(L"Net.StallTimeoutMs", L"2000");
  Run(state, SampleServices::OneInFive());
}

}  // namespace

BENCHMARK(BM_MixedLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedLoadMisbehaving)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
