// The mixed load: 8 host threads send 500 requests of every network kind,
// for the sample devices in turn, against the sample services; then the same
// with one service in five misbehaving (SampleServices::OneInFive) under a
// stall time-out of 2 s (shorter ones end good answers too when thousands of
// requests share the machine). Each run checks that every request got
// exactly one final answer (of its failure sort where its service
// misbehaves) and prints the wall time, the answers per second and the peak
// resident memory of that run alone (the peak is reset before each run),
// beside the peak number of requests in flight (workers running) and of the
// process's threads (sampled every millisecond), and the memory per request
// in flight: the peak's growth over the resident size at the run's start,
// over the peak in flight; and when the host threads had sent everything.
//
// The sample services run in a child process forked before anything else
// starts, so the peak is the module's and its host's, not the services'
// (whose thread per connection would otherwise count as much as the
// module's worker per request).
//
// As host of a module that runs a thread per request, it caps glibc's
// malloc arenas (one per thread up to 8 per core otherwise): each arena
// keeps the memory its threads freed, and with a thousand workers in flight
// those idle arenas were about half of the peak. OSTREL_BENCH_ARENAS=0 leaves
// glibc's default, to compare.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/HotRecommendCacheTestPeer.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/ModuleHost.h"
#include "support/SampleServices.h"
#include "support/ScopedSetting.h"
#include "support/WholeKinds.h"
#include "web/WebHosts.h"

namespace {

using namespace ostrel_test;

constexpr int kThreads = 8;
constexpr int kPerKind = 500;

// The kernel's peak resident size of this process (VmHWM), in kB; writing
// "5" to clear_refs starts it again from the present size.
long StatusField(const char* field) {
  const std::string key = field;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return 0;
}
long PeakResidentKb() { return StatusField("VmHWM:"); }
long ResidentKb() { return StatusField("VmRSS:"); }
long ThreadCount() { return StatusField("Threads:"); }

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The sample services in their child process, driven by one-byte commands
// over a pipe: 'F' one service in five misbehaving, 'C' none, 'U' the number
// of requests no service served (answered as 4 bytes), 'Q' quit.
class ServiceProcess {
 public:
  // Forks; call before any thread exists.
  static void Start() {
    int commands[2], replies[2];
    if (pipe(commands) != 0 || pipe(replies) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(commands[1]);
      close(replies[0]);
      Serve(commands[0], replies[1]);
    }
    close(commands[0]);
    close(replies[1]);
    commands_ = commands[1];
    replies_ = replies[0];
    if (!ReadAll(ports_, sizeof ports_)) ports_[0] = ports_[1] = 0;
  }
  static void Stop() {
    Command('Q');
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  static bool Command(char c) { return pid_ > 0 && write(commands_, &c, 1) == 1; }
  static uint32_t Unserved() {
    uint32_t n = UINT32_MAX;
    if (!Command('U') || !ReadAll(&n, sizeof n)) return UINT32_MAX;
    return n;
  }
  static std::string HostPort(int family) { return "127.0.0.1:" + std::to_string(ports_[family]); }
  // Every host kind of both families at the child's two servers.
  static void PointHosts() {
    ModuleHost::PointHostsAt(HostPort(0), WebHostFamily::A);
    ModuleHost::PointHostsAt(HostPort(1), WebHostFamily::B);
  }

 private:
  [[noreturn]] static void Serve(int commands, int replies) {
    {
      SampleServices samples;  // outlives the servers that call it
      LoopbackServer a, b;
      samples.ServeOn(a);
      samples.ServeOn(b);
      const int ports[2] = {a.port(), b.port()};
      if (write(replies, ports, sizeof ports) == static_cast<ssize_t>(sizeof ports)) {
        char c = 0;
        while (read(commands, &c, 1) == 1 && c != 'Q') {
          if (c == 'F')
            for (const auto& [name, fault] : SampleServices::OneInFive()) samples.SetFault(name, fault);
          if (c == 'C') samples.ClearFaults();
          if (c == 'U') {
            const uint32_t n = static_cast<uint32_t>(samples.Unserved().size());
            if (write(replies, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) break;
          }
        }
      }
    }
    _exit(0);
  }
  static bool ReadAll(void* out, size_t n) {
    auto* p = static_cast<char*>(out);
    while (n > 0) {
      const ssize_t got = read(replies_, p, n);
      if (got <= 0) return false;
      p += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }

  static inline pid_t pid_ = -1;
  static inline int commands_ = -1;
  static inline int replies_ = -1;
  static inline int ports_[2] = {0, 0};
};

void Run(benchmark::State& state, const std::map<std::string, Misbehaviour>& faults) {
  HotRecommendCacheTestPeer::Clear();
  RuntimeFolder runtime;  // outlives the host's workers
  ModuleHost host;
  DownloadCenterStub centre;
  FailEveryDownload(centre);
  ScopedSetting sellRetry(L"Sell.RetryDelayMs", L"20");
  ServiceProcess::PointHosts();
  ServiceProcess::Command(faults.empty() ? 'C' : 'F');
  ConnectSampleDevices();
  const int total = kPerKind * static_cast<int>(Kinds().size());
  const std::string base = "http://" + ServiceProcess::HostPort(0);

  for (auto _ : state) {
    ResetPeakResident();
    const long startKb = ResidentKb();
    const auto start = std::chrono::steady_clock::now();
    // Peaks of requests in flight and of threads, sampled.
    std::atomic<bool> sampling{true};
    size_t peakInFlight = 0;
    long peakThreads = 0;
    std::thread sampler([&] {
      ThreadManager* threads = Singleton::GetThreadManager();
      while (sampling.load()) {
        peakInFlight = std::max(peakInFlight, threads->RunningCount());
        peakThreads = std::max(peakThreads, ThreadCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // From the first request on, the records are reduced as they come: kept
    // whole, they would be a large share of the peak and measure the
    // benchmark, not the module. The tally is this thread's alone.
    AnswerTally tally;
    std::atomic<size_t> due{SIZE_MAX};
    bool all = false;
    std::thread housekeeper([&] {
      const auto limit = start + std::chrono::seconds(120);
      while (!all && std::chrono::steady_clock::now() < limit) {
        host.window.WaitForCount(host.window.Count() + 100000, std::chrono::milliseconds(100));
        tally.Add(host.window.Take());
        all = tally.Count() >= due.load();
      }
    });
    const std::vector<SentRequest> sent =
        SendRequests(total, kThreads, faults, base);
    const double sendSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    due = AnswersDue(sent);
    housekeeper.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host.WaitForWorkers(std::chrono::seconds(30));
    sampling = false;
    sampler.join();
    const long peakKb = PeakResidentKb();
    const double peakMb = peakKb / 1024.0;
    const double perInFlightKb =
        peakInFlight > 0 ? static_cast<double>(peakKb - startKb) / static_cast<double>(peakInFlight) : 0.0;
    std::string fault = all ? "" : "not every request was answered; ";
    tally.Add(host.window.Take());
    for (const std::string& f : VerifyAnswers(sent, tally.ByKind())) fault += f + "; ";
    if (ServiceProcess::Unserved() != 0) fault += "requests no sample serves; ";
    std::printf("%s: %zu kinds, %d requests, %.3f s wall, %.0f answers/s, peak resident %.1f MB, "
                "peak in flight %zu, peak threads %ld, %.1f kB per request in flight, all sent after %.3f s%s%s\n",
                faults.empty() ? "mixed load" : "mixed load, one service in five misbehaving",
                Kinds().size(), total, seconds, total / seconds, peakMb, peakInFlight, peakThreads,
                perInFlightKb, sendSeconds, fault.empty() ? "" : ": ", fault.c_str());
    std::fflush(stdout);
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    state.counters["answers_per_s"] = total / seconds;
    state.counters["peak_rss_mb"] = peakMb;
    state.counters["peak_in_flight"] = static_cast<double>(peakInFlight);
    state.counters["peak_threads"] = static_cast<double>(peakThreads);
    state.counters["kb_per_in_flight"] = perInFlightKb;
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
int main(int argc, char** argv) {
  const char* arenas = std::getenv("OSTREL_BENCH_ARENAS");
  const int arenaCap = arenas != nullptr ? std::atoi(arenas) : 2;
  if (arenaCap > 0) mallopt(M_ARENA_MAX, arenaCap);
  std::printf("malloc arenas: %s\n", arenaCap > 0 ? std::to_string(arenaCap).c_str() : "glibc default");
  ServiceProcess::Start();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ServiceProcess::Stop();
  return 0;
}
