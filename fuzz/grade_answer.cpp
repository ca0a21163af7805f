// The grade answer reader over arbitrary text: a code other than -1 only
// from a JSON number, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "catalogue/SubmitAppGradeThread.h"
#include "web/JsonDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const GradeAnswer answer = ReadGradeAnswer(text);
  if (answer.code != -1) {
    const JsonDoc doc(text);
    ostrel_fuzz::Require(cJSON_IsNumber(doc.Member("code")));
  }
  return 0;
}
