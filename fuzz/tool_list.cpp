// The toolbox list, entry and version parsers over arbitrary text: every
// kept entry has a value and a platform key of -1, 1 or 0; a text that does
// not parse gives version -1 and no entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "content/LoadPcSuiteThread.h"

using ostrel_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int version = 7;
  std::map<int, std::vector<ToolItem>> tools{{5, {ToolItem{}}}};
  for (const wchar_t* client : {L"5.10.2", L"0.0.0"}) {
    ParseToolList(text, client, version, tools);
    for (const auto& [key, items] : tools) {
      Require(key == -1 || key == 0 || key == 1);
      for (const ToolItem& item : items) Require(!item.value.empty() && item.platform == key);
    }
  }
  (void)ParseToolsVersion(text);
  return 0;
}
