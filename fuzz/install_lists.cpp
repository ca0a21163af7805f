// The package-list, built-in list and copycat parsers over arbitrary answers:
// once as received and once with the total length patched to match, so the
// body parsers run on every input. A parser that fails adds nothing; the
// cursor never leaves the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "install/GetPCSuiteAppCheckInfo.h"
#include "install/GetSoftIdfInstallAndUnInstall.h"
#include "web/CNetStreamExport.h"

namespace {

using VxNetResponse::CNetStreamExport;
using ostrel_fuzz::Require;

template <class Result, class Parse>
void Check(const char* bytes, size_t size, Parse&& parse, size_t before, size_t onFailure) {
  CNetStreamExport r;
  if (!r.Load(bytes, size)) return;
  Result out(before);
  const bool ok = parse(r, out);
  if (!ok) Require(out.size() == onFailure);
  if (ok) Require(out.size() >= 1);
  Require(r.Position() >= 0 && r.Position() <= r.Size());
}

void Run(const char* bytes, size_t size) {
  // Lists of answers are added to; the built-in list is replaced.
  Check<std::vector<PackageAnswerItem>>(bytes, size, ParsePackageAnswer, 1, 1);
  Check<CopycatRecordLists>(bytes, size, ParseCopycatCheckRecords, 1, 1);
  CNetStreamExport r;
  if (r.Load(bytes, size)) {
    std::vector<BuiltInSoftRecord> records(1);
    if (!ParseBuiltInSoftList(r, records)) Require(records.empty());
    Require(r.Position() >= 0 && r.Position() <= r.Size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrel_fuzz::AsReceivedAndPatched(data, size, Run);
  return 0;
}
