// JSON answers over arbitrary bytes: every member of the document (and of
// its lists, as the catalogue answers nest them) read with every reader;
// numbers come out finite and in range without an undefined conversion.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "web/JsonDoc.h"

namespace {

using ostrel_fuzz::Require;

void ReadAll(const cJSON* object, const char* key) {
  const double d = GetJsonDouble(object, key);
  Require(std::isfinite(d));
  (void)SaturateToInt64(d);
  (void)GetJsonInt(object, key);
  (void)GetJsonBool(object, key);
  (void)GetJsonWString(object, key);
  (void)GetJsonString(object, key);
}

void ReadMembers(const cJSON* object, int depth) {
  if (!object || depth > 3) return;
  for (const char* key : {"code", "cnt", "data", "result", "downloadUrl", "f_size"})
    ReadAll(object, key);
  for (const cJSON* m = object->child; m; m = m->next) {
    if (m->string) ReadAll(object, m->string);
    if (cJSON_IsNumber(m)) (void)SaturateToInt64(m->valuedouble);
    ReadMembers(m, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JsonDoc doc(std::string(reinterpret_cast<const char*>(data), size));
  ReadMembers(doc.Root(), 0);
  return 0;
}
