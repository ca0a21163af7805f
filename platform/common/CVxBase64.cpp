/*
 * Decodes Base64 text straight into the caller's buffer; the length count and the decoder classify
 * characters with the same helper and stop at the same place, so the two agree on the size.
 */
#include "common/CVxBase64.h"

#include <cstddef>

namespace {

// -1 outside the alphabet, -2 for whitespace.
int Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return -2;
  return -1;
}

// Number of alphabet characters before the end, "=" or another stop.
size_t CountSymbols(const char* coded) {
  size_t n = 0;
  for (const char* p = coded; *p; ++p) {
    int v = Value(static_cast<unsigned char>(*p));
    if (v == -2) continue;
    if (v < 0) break;
    ++n;
  }
  return n;
}

}  // namespace

int CVxBase64::Base64decode_len(const char* coded) {
  if (!coded) return 0;
  size_t n = CountSymbols(coded);
  // Seven symbols give 7 / 4 * 3 = 3 bytes, and the remainder of 3 adds 2, making 5.
  size_t bytes = n / 4 * 3;
  if (n % 4 == 2) bytes += 1;
  if (n % 4 == 3) bytes += 2;  // a lone sixth bit group (n % 4 == 1) carries no byte
  return static_cast<int>(bytes);
}

int CVxBase64::Base64decode(char* out, const char* coded) {
  if (!coded || !out) return 0;
  int written = 0;
  unsigned acc = 0;
  int bits = 0;
  for (const char* p = coded; *p; ++p) {
    int v = Value(static_cast<unsigned char>(*p));
    if (v == -2) continue;
    if (v < 0) break;
    // At most 6 bits are pending before this shift and 12 after it; older bits move off the top
    // unused.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[written++] = static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return written;
}
