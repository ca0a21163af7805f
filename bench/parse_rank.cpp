// Parsing a ranking-shaped binary answer from memory: 100,000 items of one
// int32 and eight strings, in four named groups, read into records by the
// ranking parser. Reported as MB/s of answer bytes, next to a plain copy of
// the same bytes; "x_copy" is parse time over copy time. BM_RecordsOnly
// builds and frees the same records without reading: the floor the records
// set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/GetRankSofts.h"
#include "support/NetStreamWriter.h"
#include "web/CNetStreamExport.h"

namespace {

using VxNetResponse::CNetStreamExport;

constexpr int kItems = 100000;
constexpr int kGroups = 4;

// The lengths of each item's eight texts: six of them longer than a
// std::string holds in place (600,000 heap blocks per answer were the
// records kept copies).
constexpr size_t kLengths[8] = {12, 24, 40, 8, 60, 80, 16, 32};

const std::string& Answer() {
  static const std::string bytes = [] {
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

// The parse and the freeing of its records, out of line so that callgrind
// counts it as one function: returns the items read.
[[gnu::noinline]] size_t ParseAndFree(const std::string& a) {
  CNetStreamExport r;
  std::vector<RankSoftGroup> groups;
  if (r.Load(a.data(), a.size())) ParseRankSoftGroups(r, groups);
  size_t items = 0;
  for (const RankSoftGroup& g : groups) items += g.items.size();
  benchmark::DoNotOptimize(groups.data());
  return items;
}

[[gnu::noinline]] void CopyOnce(const std::string& a, std::vector<char>& dst) {
  std::memcpy(dst.data(), a.data(), a.size());
  benchmark::DoNotOptimize(dst.data());
  benchmark::ClobberMemory();
}

// OSTREL_BENCH_ITERATIONS=N runs exactly N iterations (for callgrind).
void Iterations(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("OSTREL_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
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
    CopyOnce(a, dst);
    const auto t1 = std::chrono::steady_clock::now();
    items = ParseAndFree(a);  // freeing the records counts as part of the parse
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
BENCHMARK(BM_ParseRank)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(Iterations);

// The records of the answer built from bytes already in memory and freed,
// without reading the stream: what the records themselves cost (the bytes
// shared once, views into them, the lists growing as they fill). The parse
// cannot be faster than this; "x_copy" is its fastest run over the fastest
// copy, as for the parse.
[[gnu::noinline]] size_t BuildAndFree(const std::string& answer) {
  const VxNetResponse::SharedAnswer shared = std::make_shared<const std::string>(answer);
  const char* text = shared->data();
  std::vector<RankSoftGroup> groups;
  for (int g = 0; g < kGroups; ++g) {
    RankSoftGroup group;
    group.name = g == 0 ? "softs" : "group" + std::to_string(g);
    for (int i = 0; i < kItems / kGroups; ++i) {
      RankSoftItem& item = group.items.emplace_back();
      item.id = g * kItems + i;
      std::string_view* texts[8] = {&item.text1, &item.text2, &item.text3, &item.text4,
                                    &item.text5, &item.text6, &item.text7, &item.text8};
      for (size_t k = 0; k < 8; ++k) *texts[k] = std::string_view(text, kLengths[k]);
      item.answer = shared;
    }
    groups.push_back(std::move(group));
  }
  size_t items = 0;
  for (const RankSoftGroup& g : groups) items += g.items.size();
  benchmark::DoNotOptimize(groups.data());
  return items;
}

void BM_RecordsOnly(benchmark::State& state) {
  const std::string& a = Answer();
  std::vector<char> dst(a.size());
  double buildMin = 1e9;
  double copyMin = 1e9;
  size_t items = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    CopyOnce(a, dst);
    const auto t1 = std::chrono::steady_clock::now();
    items = BuildAndFree(a);
    const auto t2 = std::chrono::steady_clock::now();
    buildMin = std::min(buildMin, std::chrono::duration<double>(t2 - t1).count());
    copyMin = std::min(copyMin, std::chrono::duration<double>(t1 - t0).count());
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  if (items != static_cast<size_t>(kItems)) state.SkipWithError("wrong item count");
  state.counters["x_copy"] = buildMin / copyMin;
}
BENCHMARK(BM_RecordsOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(Iterations);

void BM_CopyAnswer(benchmark::State& state) {
  const std::string& a = Answer();
  std::vector<char> dst(a.size());
  for (auto _ : state) CopyOnce(a, dst);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_CopyAnswer)->Unit(benchmark::kMillisecond)->Apply(Iterations);

}  // namespace

BENCHMARK_MAIN();
