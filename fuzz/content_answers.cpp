// The binary answers of the distributor marking, the skins and the vote
// configuration, once as received and once with the total length patched:
// a parser that fails leaves its output empty, one that succeeds gives
// exactly one value, one list or one record; the cursor stays in the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "content/GetDistributorMacThread.h"
#include "content/GetPCSuiteSkin.h"
#include "content/GetVoteConfig.h"
#include "web/CNetStreamExport.h"

namespace {

using VxNetResponse::CNetStreamExport;
using ostrel_fuzz::Require;

template <class Out, class Parse>
void Check(const char* bytes, size_t size, Parse parse) {
  CNetStreamExport r;
  if (!r.Load(bytes, size)) return;
  Out out(1);  // must be replaced, not appended to
  const bool ok = parse(r, out);
  Require(ok ? out.size() == 1 : out.empty());
  Require(r.Position() >= 0 && r.Position() <= r.Size());
}

void Run(const char* bytes, size_t size) {
  Check<std::vector<int>>(bytes, size, ParseDistributorMac);
  Check<SkinLists>(bytes, size, ParseSkinLists);
  Check<std::vector<VoteConfigRecord>>(bytes, size, ParseVoteConfigRecords);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrel_fuzz::AsReceivedAndPatched(data, size, Run);
  return 0;
}
