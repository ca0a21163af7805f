// URL escapes and URL splitting over arbitrary bytes. Encoding then
// decoding gives the input back, narrow and wide; on ASCII text without
// "%uXXXX" escapes the wide decoder agrees with the narrow one; the split
// parts keep the shape the header promises.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"

namespace {

using ostrel_fuzz::Require;

bool IsHex(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

bool IsScalar(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  return u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
}

// The bound i + 5 < s.size() keeps the last hex digit in range without subtracting from an
// unsigned size: in the 6-character "%u0041" only i = 0 is tried. Texts shorter than 6 characters
// never enter the loop.
bool HasUnicodeEscape(const std::string& s) {
  for (size_t i = 0; i + 5 < s.size(); ++i) {
    if (s[i] != '%' || (s[i + 1] != 'u' && s[i + 1] != 'U')) continue;
    if (IsHex(s[i + 2]) && IsHex(s[i + 3]) && IsHex(s[i + 4]) && IsHex(s[i + 5])) return true;
  }
  return false;
}

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

void CheckEscapes(const std::string& bytes) {
  const std::string decoded = CNetOperation::URLDecode(bytes);
  Require(decoded.size() <= bytes.size());

  const std::string encoded = CNetOperation::URLEncode(bytes);
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      // A '%' must have both hex digits after it, so an escape cut off at the end of the text
      // fails here before the two reads below.
      Require(i + 2 < encoded.size());
      for (char h : {encoded[i + 1], encoded[i + 2]})
        Require((h >= '0' && h <= '9') || (h >= 'A' && h <= 'F'));
      // Steps over the two digits; the loop's own ++i then moves past the '%'.
      i += 2;
    } else {
      Require((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '+');
    }
  }
  Require(CNetOperation::URLDecode(encoded) == bytes);

  const std::wstring wide = CCodeOperation::UTF_8ToUnicode(bytes);
  const std::wstring wideDecoded = CNetOperation::UnicodeURLDecode(wide);
  for (wchar_t c : wideDecoded) Require(IsScalar(c));
  const std::string wideEncoded = CNetOperation::URLEncode(wide);  // ASCII only
  Require(IsAscii(wideEncoded));
  // Widening char by char is right only because the text was just required to be ASCII; a negative
  // char would turn into a different wide unit.
  Require(CNetOperation::UnicodeURLDecode(std::wstring(wideEncoded.begin(), wideEncoded.end())) ==
          wide);

  // Compares two orders of work: widen then decode, against decode then widen. An escape may
  // decode to bytes that are not valid UTF-8, so the narrow side is converted after decoding.
  if (IsAscii(bytes) && !HasUnicodeEscape(bytes))
    Require(wideDecoded == CCodeOperation::UTF_8ToUnicode(decoded));
}

// Wide text that no decoder produced: any 32-bit units, negative ones too.
void CheckRawWide(const uint8_t* data, size_t size) {
  // Bytes left over after the last whole unit are dropped: with 4-byte wchar_t, 10 bytes give 2
  // units. The copy through memcpy puts no alignment demand on data.
  std::wstring raw(size / sizeof(wchar_t), L'\0');
  std::memcpy(raw.data(), data, raw.size() * sizeof(wchar_t));
  (void)CNetOperation::UnicodeURLDecode(raw);
  (void)CNetOperation::URLEncode(raw);
}

void CheckSplit(const std::string& url) {
  // Both strings start non-empty so that a failed parse must clear host; if it were left at
  // "stale", the check of ok against host.empty() would fail.
  std::string host = "stale", path = "stale";
  const bool ok = CNetOperation::ParseUrl(url, host, path);
  Require(ok == !host.empty());
  if (ok) {
    Require(host.find_first_of("/?#") == std::string::npos);
    Require(!path.empty() && path[0] == '/');
    // The host must occur in the URL exactly as written, so ParseUrl may not change its case or
    // rewrite it.
    Require(url.find(host) != std::string::npos);
  }
  const std::string name = CNetOperation::GetUrlHost(url);
  if (!name.empty()) {
    // A name is given only for a URL that ParseUrl accepts too, and it lies within that host,
    // which may hold more than the name.
    Require(ok);
    Require(host.find(name) != std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckEscapes(bytes);
  CheckRawWide(data, size);
  CheckSplit(bytes);
  return 0;
}
