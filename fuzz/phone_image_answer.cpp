// The device-picture answer parser over arbitrary text: it never throws and
// a failed parse leaves the query untouched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "content/GetDevicePhoneImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  CGetDevicePhoneImage q(true, L"", L"", L"", L"iPhone6,1", L"", L"", L"", L"");
  if (!q.ParseAnswer(answer)) {
    ostrel_fuzz::Require(q.imageUrl.empty() && q.screenWidth == 0 && q.screenHeight == 0 &&
                         q.screenStartX == 0 && q.screenStartY == 0);
  }
  return 0;
}
