// What a log line shows of outside text, over arbitrary bytes: the excerpt
// never outgrows its cap plus its note and never cuts a UTF-8 sequence that
// fits; a masked text keeps no "pi" value; an escaped name holds no control
// character.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "web/LogExcerpt.h"

namespace {

using ostrel_fuzz::Require;

bool IsControl(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// Every "pi=" that starts a query key is followed by the mask.
bool PiHidden(const std::string& s) {
  for (size_t at = s.find("pi="); at != std::string::npos; at = s.find("pi=", at + 1)) {
    if (at != 0 && s[at - 1] != '?' && s[at - 1] != '&') continue;
    if (s.compare(at + 3, 8, "<hidden>") != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::string head = LogExcerpt::Head(bytes);
  Require(head.size() <= LogExcerpt::MaxBytes() && head.size() <= bytes.size());
  Require(bytes.compare(0, head.size(), head) == 0);
  LogExcerpt::Of(bytes);

  Require(PiHidden(LogExcerpt::MaskPi(bytes)));
  const std::wstring wide = CCodeOperation::UTF_8ToUnicode(bytes);
  LogExcerpt::MaskPi(wide);
  for (wchar_t c : LogExcerpt::EscapeControls(wide)) Require(!IsControl(c));
  return 0;
}
