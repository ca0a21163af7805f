// The sale look-up's readers over arbitrary text: the device-record XML, the
// serial-number site's JSON and the date reader. A start year is the end
// year lowered by one, or 0.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "content/GetDeviceSellInfo.h"

namespace {

void RequireStartFollowsEnd(const SellInfoRecord& r) {
  const int end = r.coverageEndDate.wYear;
  ostrel_fuzz::Require(r.coverageStartDate.wYear == (end == 0 ? 0 : end - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SellInfoRecord xml;
  ParsePhoneDeviceAnswer(text, xml);
  RequireStartFollowsEnd(xml);
  SellInfoRecord json;
  ParseSnSearchAnswer(text, json);
  RequireStartFollowsEnd(json);
  const SellDate d = FormatSellDate(CCodeOperation::UTF_8ToUnicode(text));
  ostrel_fuzz::Require(d.wDayOfWeek == 0 && d.wHour == 0 && d.wMinute == 0);
  return 0;
}
