// String helpers: decimal text, case-insensitive comparison (ASCII letters
// and, for wide text, the C library's towlower), replace, trim, split,
// file-name cleaning, MD5 and Base64 text, and the DES file cipher.
// All functions are pure and thread-safe.
#pragma once

#include <string>
#include <vector>

class CStrOperation {
 public:
  static std::string Int2string(int value);
  static std::wstring IntToWString(int value);
  static std::wstring Int64ToWString(long long value);

  // 0 when equal ignoring case, else negative or positive like strcmp.
  static int CompareUnCase(const std::wstring& a, const std::wstring& b);
  static int CompareUnCase(const std::string& a, const std::string& b);

  // Every occurrence, left to right, not rescanning replaced text. An empty
  // `from` leaves the text unchanged.
  static std::string Replace(std::string src, const std::string& from, const std::string& to);
  static std::wstring ReplaceW(std::wstring src, const std::wstring& from, const std::wstring& to);

  // Strip any of the characters of `chars` from one end.
  static std::string trimLeft(std::string src, const std::string& chars = " \t\r\n");
  static std::string trimRight(std::string src, const std::string& chars = " \t\r\n");
  static std::wstring trimLeftW(std::wstring src, const std::wstring& chars = L" \t\r\n");
  static std::wstring trimRightW(std::wstring src, const std::wstring& chars = L" \t\r\n");
  static std::string trim(std::string src, const std::string& chars = " \t\r\n");
  static std::wstring trimW(std::wstring src, const std::wstring& chars = L" \t\r\n");

  static std::string toLower(std::string src);
  static std::wstring toLowerW(std::wstring src);
  static std::string toUpper(std::string src);

  static bool startsWith(const std::wstring& text, const std::wstring& prefix);
  static bool startsWith(const std::string& text, const std::string& prefix);

  // Split at every occurrence of `sep` (the whole text, not any of its
  // characters). keepEmpty false drops empty pieces. An empty `sep` gives
  // the text as one piece.
  static std::vector<std::wstring> parseStringsW(const std::wstring& text, const std::wstring& sep,
                                                 bool keepEmpty);

  // Replaces each character that cannot stand in a file name on the
  // original platform (\ / : * ? " < > | and control characters) with
  // `replacement`. The result is one name, not a checked path component:
  // "." and ".." pass through, callers that join it to a folder check it.
  static std::wstring CheckAndReplaceFileName(std::wstring name,
                                              const std::wstring& replacement = L"_");

  // MD5 of the bytes as 32 lower-case hex digits.
  static std::string GetMD5(const std::string& bytes);
  // Standard Base64 with "=" padding, no line breaks.
  static std::string ToBase64String(const std::string& bytes);
  // Standard Base64 decoding; whitespace is skipped, decoding stops at the
  // first other character outside the alphabet.
  static std::string FromBase64String(const std::string& text);

  // The DES file cipher. key8 must be exactly 8 bytes, else the result is
  // empty. Layout of the cipher text: 8 random bytes (the CBC IV) followed by
  // DES-CBC of the data padded by PKCS#5 (1 to 8 bytes each equal to the pad
  // length), so the output is 16 + 8*floor(n/8) bytes for n input bytes.
  // DecryptDes gives an empty result for input that is not of that form
  // (bad length or padding).
  static std::string EncryptDes(const std::string& data, const std::string& key8);
  static std::string DecryptDes(const std::string& data, const std::string& key8);
};
