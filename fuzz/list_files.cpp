// The files and texts the module keeps or reads as lists: the account-id
// file ("DSIDs.xml"), the white-list document and the white-list version
// answer. Each reader must return (never crash or hang) on any bytes, and a
// file it accepts as a whole list must also read as one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "install/DSIDList.h"
#include "install/QPKWhiteList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto list = ParseDSIDList(text);
  if (IsWholeDSIDList(text)) ostrel_fuzz::Require(list && list->version && list->dsids);
  if (const auto white = ParseQPKWhiteList(text)) {
    for (const std::wstring& entry : white->entries) ostrel_fuzz::Require(!entry.empty());
  }
  (void)ParseWhiteListVersion(text);
  return 0;
}
