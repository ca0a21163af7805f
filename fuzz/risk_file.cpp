// The safety-tip file reader over arbitrary text: one item per element of an
// "Item" array, each with the file's version.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "catalogue/LoadRiskFileThread.h"
#include "web/JsonDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto items = ReadRiskFile(text);
  const JsonDoc doc(text);
  const cJSON* list = doc.Member("Item");
  ostrel_fuzz::Require(static_cast<int>(items.size()) ==
                       (cJSON_IsArray(list) ? cJSON_GetArraySize(list) : 0));
  for (const auto& item : items) ostrel_fuzz::Require(item->version == items.front()->version);
  return 0;
}
