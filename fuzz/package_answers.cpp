// The version answers of the recommended contacts and the web-advertisement
// packages, and the index-name check, over arbitrary text. A contacts
// address is given only with the announced next version; an index name that
// passes has no "." or ".." part and no absolute start.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "content/GetContactRecommendedThread.h"
#include "content/WebAdvertisementReqThread.h"

using ostrel_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (long long installed : {0LL, 3LL, 2147483647LL}) {
    std::wstring version;
    const std::string url = GetContactRecommendedThread::PackageUrl(text, installed, version);
    if (!url.empty()) Require(version == CStrOperation::Int64ToWString(installed + 1));
  }
  (void)WebAdvertisementReqThread::PackageUrl(text);

  const std::wstring name = CCodeOperation::UTF_8ToUnicode(text);
  if (WebAdvertisementReqThread::IndexNameIsSafe(name) && !name.empty()) {
    Require(name.front() != L'/' && name.front() != L'\\');
    const std::wstring slashed = CStrOperation::ReplaceW(name, L"\\", L"/");
    for (const std::wstring& part : CStrOperation::parseStringsW(slashed, L"/", true))
      Require(!part.empty() && part != L"." && part != L"..");
  }
  return 0;
}
