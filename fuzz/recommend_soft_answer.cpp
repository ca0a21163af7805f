// The two recommendation-list readers over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "catalogue/RecommendSoftReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const RecommendSoftList built = ReadBuiltUrlAnswer(answer);
  // This reader must leave the header unset whatever the text holds.
  ostrel_fuzz::Require(!built.header);
  const RecommendSoftList requested = ReadRequestUrlAnswer(answer);
  // The braces copy both results into one temporary list, so the same checks cover each reader:
  // neither may fill in an icon path or mark an icon update.
  for (const auto& list : {built, requested}) {
    for (const ResponseInsertRecommendSoftMsg& m : list.softs) {
      ostrel_fuzz::Require(m.iconPath.empty() && !m.isIconUpdate);
    }
  }
  return 0;
}
