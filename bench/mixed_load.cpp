// The mixed load: 8 host threads send 500 requests of every network kind,
// for the sample devices in turn, against the sample services; then the same
// with services misbehaving under a stall time-out of 2 s (shorter ones end
// good answers too when thousands of requests share the machine). Each run checks
// that every request got exactly one final answer (of its failure sort
// where its service misbehaves) and prints the wall time, the answers per
// second and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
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

struct Sent {
  size_t kind;
  int key;
  bool expectFailure;
};

size_t Finished(const std::vector<WindowRecord>& records) {
  size_t n = 0;
  for (const KindRow& row : Kinds()) n += row.finished(records).size();
  return n;
}

// "" when every request has exactly one answer of the expected sort.
std::string Verify(const std::vector<Sent>& sent, const std::vector<WindowRecord>& records) {
  for (size_t k = 0; k < Kinds().size(); ++k) {
    std::map<int, std::vector<bool>> answers;
    for (const auto& f : Kinds()[k].finished(records)) answers[f.key].push_back(f.failed);
    size_t lost = 0, doubled = 0, wrong = 0, failedGood = 0;
    for (const Sent& s : sent) {
      if (s.kind != k) continue;
      auto it = answers.find(s.key);
      if (!Answered(Kinds()[k], s.expectFailure)) {
        if (it != answers.end()) ++doubled;
        continue;
      }
      if (it == answers.end()) {
        ++lost;
        continue;
      }
      if (it->second.size() != 1) ++doubled;
      if (it->second[0] != s.expectFailure) ++(s.expectFailure ? wrong : failedGood);
      answers.erase(it);
    }
    if (lost || doubled || wrong || failedGood || !answers.empty())
      return std::string(Kinds()[k].name) + ": " + std::to_string(lost) + " lost, " +
             std::to_string(doubled) + " duplicated, " + std::to_string(wrong) +
             " good where a failure was due, " + std::to_string(failedGood) +
             " failed on a good service, " + std::to_string(answers.size()) + " of no request";
  }
  return "";
}

long PeakResidentKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void Run(benchmark::State& state, const std::map<std::string, Misbehaviour>& faults) {
  HotRecommendCacheTestPeer::Clear();
  SampleServices samples;  // outlives the servers that call it
  ModuleHost host;
  samples.ServeOn(host.familyA);
  samples.ServeOn(host.familyB);
  ConnectSampleDevices();
  std::set<std::string> misbehaving;
  for (const auto& [name, fault] : faults) {
    samples.SetFault(name, fault);
    misbehaving.insert(name);
  }
  const int total = kPerKind * static_cast<int>(Kinds().size());

  for (auto _ : state) {
    std::vector<Sent> sent(total);
    const auto start = std::chrono::steady_clock::now();
    const std::string base = host.familyA.url("");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = t; i < total; i += kThreads) {
          const size_t kind = i % Kinds().size();
          const SampleDevice& d = SampleDevices()[(i / Kinds().size()) % SampleDevices().size()];
          const KindRow& row = Kinds()[kind];
          const int key = row.send(d, i, base);
          sent[i] = {kind, key, misbehaving.count(row.service(d)) != 0};
        }
      });
    }
    for (auto& th : threads) th.join();
    size_t due = 0;
    for (const Sent& s : sent) due += Answered(Kinds()[s.kind], s.expectFailure) ? 1 : 0;
    // Counting finished answers walks every record: do it a few times a
    // second, not on every message.
    const auto limit = start + std::chrono::seconds(120);
    bool all = false;
    while (!all && std::chrono::steady_clock::now() < limit) {
      host.window.WaitForCount(host.window.Count() + 100000, std::chrono::milliseconds(100));
      all = host.window.WaitFor(
          [&](const std::vector<WindowRecord>& r) { return Finished(r) >= due; },
          std::chrono::milliseconds(0));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host.WaitForWorkers(std::chrono::seconds(30));
    const std::vector<WindowRecord> records = host.window.Take();
    const std::string fault = all ? Verify(sent, records) : "not every request was answered";
    std::printf("%s: %d requests, %.3f s wall, %.0f answers/s, peak resident %.1f MB%s%s\n",
                faults.empty() ? "mixed load" : "mixed load, services misbehaving", total, seconds,
                total / seconds, PeakResidentKb() / 1024.0, fault.empty() ? "" : ": ",
                fault.c_str());
    std::fflush(stdout);
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    state.counters["answers_per_s"] = total / seconds;
    state.counters["peak_rss_mb"] = PeakResidentKb() / 1024.0;
  }
  HotRecommendCacheTestPeer::Clear();
}

void BM_MixedLoad(benchmark::State& state) { Run(state, {}); }

void BM_MixedLoadMisbehaving(benchmark::State& state) {
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"2000");
  ScopedSetting stall(L"Net.StallTimeoutMs", L"2000");
  Run(state, {{"rankings", Misbehaviour::CloseMidBody},
              {"hot-recommended", Misbehaviour::Stall},
              {"web-app-search", Misbehaviour::Garbage},
              {"web-app-recommend", Misbehaviour::Garbage},
              {"web-app-recommend-store", Misbehaviour::Garbage},
              {"update-check", Misbehaviour::ServerError},
              {"need-install", Misbehaviour::Stall}});
}

}  // namespace

BENCHMARK(BM_MixedLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedLoadMisbehaving)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
