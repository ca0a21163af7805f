// Base64 decoding into a caller's buffer. Whitespace is skipped; decoding
// stops at "=" or at the first other character outside the alphabet.
#pragma once

#include <string>

class CVxBase64 {
 public:
  // The exact number of bytes Base64decode writes for this text (no
  // terminator is added).
  static int Base64decode_len(const char* coded);
  // Writes the bytes into out (room for Base64decode_len bytes) and returns
  // their count.
  static int Base64decode(char* out, const char* coded);

  static int Base64decode_len(const std::string& coded) { return Base64decode_len(coded.c_str()); }
  static int Base64decode(char* out, const std::string& coded) { return Base64decode(out, coded.c_str()); }
};
