/*
 * Appends text to out byte by byte, escaping through a hex digit table.
 */
#include "win32/UrlEscape.h"

namespace ostrel_platform {

void AppendUrlEscaped(std::string& out, std::string_view text, bool alsoHash) {
  static const char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + text.size());
  for (unsigned char c : text) {
    // UTF-8 bytes C3 A9 come out as %C3%A9, a blank as %20.
    if (c <= 0x20 || c == 0x7F || c >= 0x80 || (alsoHash && c == '#')) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace ostrel_platform
