// Parsing a ranking-shaped binary answer from memory: 100,000 items of one
// int32 and eight strings, in four named groups, read into records by the
// ranking parser. Reported as MB/s of answer bytes, next to a plain copy of
// the same bytes; "x_copy" is parse time over copy time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/GetRankSofts.h"
#include "support/NetStreamWriter.h"
#include "web/CNetStreamExport.h"

namespace {

using VxNetResponse::CNetStreamExport;

constexpr int kItems = 100000;
constexpr int kGroups = 4;

const std::string& Answer() {
  static const std::string bytes = [] {
    static const size_t kLengths[8] = {12, 24, 40, 8, 60, 80, 16, 32};
    ostrel_test::NetStreamWriter w;
    w.Int(1).BeginStruct().BeginList(kGroups);
    for (int g = 0; g < kGroups; ++g) {
      w.BeginStruct().String(g == 0 ? "softs" : "group" + std::to_string(g));
      w.BeginList(kItems / kGroups);
      for (int i = 0; i < kItems / kGroups; ++i) {
        w.BeginStruct().Int(g * kItems + i);
        for (size_t k = 0; k < 8; ++k) w.String(std::string(kLengths[k], static_cast<char>('a' + k)));
        w.EndStruct();
      }
      w.EndStruct();
    }
    w.EndStruct();
    return w.bytes();
  }();
  return bytes;
}

std::vector<RankSoftGroup> Parse(const std::string& a) {
  CNetStreamExport r;
  std::vector<RankSoftGroup> groups;
  if (r.Load(a.data(), a.size())) ParseRankSoftGroups(r, groups);
  return groups;
}

// Each iteration copies the answer, then parses it; the parse alone is the
// iteration's time, and "x_copy" compares the two under the same conditions:
// the fastest parse over the fastest copy, so that a busy machine (which
// only ever adds time) disturbs the ratio least. "x_copy_mean" is the same
// over the totals.
void BM_ParseRank(benchmark::State& state) {
  const std::string& a = Answer();
  std::vector<char> dst(a.size());
  double parseTotal = 0;
  double copyTotal = 0;
  double parseMin = 1e9;
  double copyMin = 1e9;
  size_t items = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(dst.data(), a.data(), a.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    {
      std::vector<RankSoftGroup> groups = Parse(a);
      items = 0;
      for (const RankSoftGroup& g : groups) items += g.items.size();
      benchmark::DoNotOptimize(groups.data());
    }  // freeing the records counts as part of the parse
    const auto t2 = std::chrono::steady_clock::now();
    const double parse = std::chrono::duration<double>(t2 - t1).count();
    const double copy = std::chrono::duration<double>(t1 - t0).count();
    copyTotal += copy;
    parseTotal += parse;
    parseMin = std::min(parseMin, parse);
    copyMin = std::min(copyMin, copy);
    state.SetIterationTime(parse);
  }
  if (items != static_cast<size_t>(kItems)) state.SkipWithError("wrong item count");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.size()));
  state.counters["answer_MB"] = static_cast<double>(a.size()) / 1e6;
  state.counters["x_copy"] = parseMin / copyMin;
  state.counters["x_copy_mean"] = parseTotal / copyTotal;
}
BENCHMARK(BM_ParseRank)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CopyAnswer(benchmark::State& state) {
  const std::string& a = Answer();
  std::vector<char> dst(a.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), a.data(), a.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_CopyAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
