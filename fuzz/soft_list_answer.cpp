// The soft-list answer over arbitrary text: one of the three outcomes, the
// list untouched in size, ids only where an identifier was named.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "install/CGetAppUpdateInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  AppUpdateList items;
  for (const wchar_t* id : {L"a.b", L"c", L""}) {
    auto r = std::make_shared<AppUpdateItem>();
    r->_identifier = id;
    items.push_back(r);
  }
  const SoftListAnswer outcome = ReadSoftListAnswer(answer, items);
  ostrel_fuzz::Require(items.size() == 3);
  if (outcome != SoftListAnswer::Read) {
    for (const AppUpdateItemPtr& r : items) ostrel_fuzz::Require(r->_itunesid == 0 && r->_id == 0);
  }
  for (const AppUpdateItemPtr& r : items) ostrel_fuzz::Require(r->_itunesid == r->_id);
  return 0;
}
