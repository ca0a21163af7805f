// The support-link parser over arbitrary answers, as received and with the
// total length patched: a failure leaves no links, the cursor stays inside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "content/GetPhoneSupportLinkUrl.h"
#include "web/CNetStreamExport.h"

namespace {

void Run(const char* bytes, size_t size) {
  VxNetResponse::CNetStreamExport r;
  if (!r.Load(bytes, size)) return;
  SupportLinkGroups groups(2);
  ParseSupportLinkGroups(r, groups);
  ostrel_fuzz::Require(groups.size() <= 1);
  ostrel_fuzz::Require(r.Position() >= 0 && r.Position() <= r.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrel_fuzz::AsReceivedAndPatched(data, size, Run);
  return 0;
}
