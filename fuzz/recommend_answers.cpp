// The hot, two-list, pre-install and recommended-application parsers over
// arbitrary answers, as received and with the total length patched. A
// parser that fails leaves its output empty; the cursor never leaves the
// data; conversions take whatever a parser gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "catalogue/GetDailyAndGuessInfo.h"
#include "catalogue/GetHotRecommended.h"
#include "catalogue/GetRecommendSoftsAndActivity.h"
#include "catalogue/GetRecommendSoftsPreInstall.h"
#include "web/CNetStreamExport.h"

namespace {

using VxNetResponse::CNetStreamExport;
using ostrel_fuzz::Require;

// The output comes in by value, so the parser works on its own copy of the seeded object. Each
// call loads a fresh reader, because a parse moves the cursor and the next parser must start from
// the same place. Bytes that Load refuses end the call before the parse, so the checks speak only
// of answers that loaded.
template <class Out, class Parse, class Check>
void One(const char* bytes, size_t size, Out out, Parse parse, Check check) {
  CNetStreamExport r;
  if (!r.Load(bytes, size)) return;
  const bool ok = parse(r, out);
  Require(r.Position() >= 0 && r.Position() <= r.Size());
  check(ok, out);
}

void Run(const char* bytes, size_t size) {
  HotRecommendedAnswer hot;
  // Starts as true so that a failed parse has to clear it; the check compares it with the return
  // value.
  hot.parsed = true;
  hot.items.resize(1);  // must be replaced, not appended to
  One(bytes, size, hot, ParseHotRecommended, [](bool ok, HotRecommendedAnswer& a) {
    Require(ok == a.parsed);
    if (!ok) Require(a.items.empty());
    for (const HotRecommendedItem& record : a.items) {
      HotRecommendedSoft soft;
      // The converter's result must follow text1 alone: false when it is empty, true for any other
      // text.
      Require(ConvertHotRecommendedItem(&soft, record) == !record.text1.empty());
    }
  });
  DailyLists lists;
  lists.first.resize(1);
  One(bytes, size, lists, ParseDailyLists, [](bool ok, DailyLists& l) {
    if (!ok) Require(l.first.empty() && l.second.empty());
  });
  One(bytes, size, std::vector<PreInstallSoftItem>(1), ParsePreInstallSoftItems,
      [](bool ok, std::vector<PreInstallSoftItem>& items) {
        if (!ok) Require(items.empty());
      });
  // Two seeded lists tell the outcomes apart: a success must leave exactly one, so appending to
  // the seed (three) or leaving it alone (two) is caught, and a failure must leave none.
  One(bytes, size, std::vector<std::vector<RecommendSoftsActivityItem>>(2),
      ParseRecommendSoftsAndActivity,
      [](bool ok, std::vector<std::vector<RecommendSoftsActivityItem>>& out) {
        Require(out.size() == (ok ? 1u : 0u));
        for (const auto& list : out)
          for (const auto& record : list) {
            RecommendSoft item;
            ConvertRecommendSoftsActivityItem(&item, record);
          }
      });
  One(bytes, size, std::vector<RecommendSoftsNoJaibreakGroup>(2), ParseRecommendSoftsNoJaibreak,
      [](bool ok, std::vector<RecommendSoftsNoJaibreakGroup>& out) {
        Require(out.size() == (ok ? 1u : 0u));
        for (const auto& group : out)
          for (const auto& record : group.items) {
            RecommendSoft item;
            ConvertRecommendSoftItem(&item, record);
          }
      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrel_fuzz::AsReceivedAndPatched(data, size, Run);
  return 0;
}
