// The rankings and editor-pick parsers over arbitrary answers: once as
// received and once with the total length patched to match, so the body
// parsers run on every input. A parser that fails leaves its output empty;
// the cursor never leaves the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "catalogue/GetRankSofts.h"
#include "web/CNetStreamExport.h"

namespace {

using VxNetResponse::CNetStreamExport;
using ostrel_fuzz::Require;

void RequireInside(const CNetStreamExport& r) {
  Require(r.Position() >= 0 && r.Position() <= r.Size());
}

void Run(const char* bytes, size_t size) {
  {
    CNetStreamExport r;
    if (r.Load(bytes, size)) {
      std::vector<RankSoftGroup> groups(1);  // must be replaced, not appended to
      const bool ok = ParseRankSoftGroups(r, groups);
      if (!ok) Require(groups.empty());
      RequireInside(r);
    }
  }
  {
    CNetStreamExport r;
    if (r.Load(bytes, size)) {
      std::vector<EditerRecommendItem> items(1);
      const bool ok = ParseEditerRecommendItems(r, items);
      if (!ok) Require(items.empty());
      RequireInside(r);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrel_fuzz::AsReceivedAndPatched(data, size, Run);
  return 0;
}
