// The update answer over arbitrary text in modes 0 to 3: the list keeps its
// size, every result is one of its records, and no record is lost.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "install/CGetAppUpdateInfo.h"

namespace {

using ostrel_fuzz::Require;

AppUpdateList Records() {
  AppUpdateList items;
  const wchar_t* ids[] = {L"a", L"b", L"a", L"", L"c"};
  int n = 0;
  for (const wchar_t* id : ids) {
    auto r = std::make_shared<AppUpdateItem>();
    r->_identifier = id;
    r->_id = n++ % 3;
    items.push_back(r);
  }
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode <= 3; ++mode) {
    CGetAppUpdateInfo client(true, L"dev", L"en", L"P");
    AppUpdateList items = Records();
    client.ParseUpdateResult(items, mode, answer);
    Require(items.size() == 5);
    for (const AppUpdateItemPtr& item : items) Require(item != nullptr);
    for (const AppUpdateItemPtr& r : client.results) {
      bool found = false;
      for (const AppUpdateItemPtr& item : items) found = found || item == r;
      Require(found && r->_hasUpdate);
    }
  }
  return 0;
}
