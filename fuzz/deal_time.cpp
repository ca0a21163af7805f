// Date-time text over arbitrary bytes: 0 for anything that is not one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "device/CDealTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const long long t = CDealTime::StringToTime(text);
  if (text.size() != 19) ostrel_fuzz::Require(t == 0);
  return 0;
}
