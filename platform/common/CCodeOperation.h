// Text conversions between wide text (UTF-32 here, wchar_t is 32 bits) and the
// byte encodings the module speaks: UTF-8, GB2312 (code page 936) and the
// "ANSI" code page (setting "Code.AnsiCodePage", default 936).
// Every conversion replaces a bad sequence (U+FFFD when decoding, "?" when a
// character has no form in the target code page) and goes on; none throws or
// stops early. Thread-safe: each call uses its own converter (ASCII-only text
// in the "ANSI" calls needs none).
#pragma once

#include <string>

class CCodeOperation {
 public:
  static std::string UnicodeToUTF_8(const std::wstring& text);
  static std::wstring UTF_8ToUnicode(const std::string& bytes);

  static std::string UnicodeToGB2312(const std::wstring& text);
  static std::wstring GB2312ToUnicode(const std::string& bytes);
  static std::string UTF_8ToGB2312(const std::string& bytes);
  static std::string GB2312ToUTF_8(const std::string& bytes);

  // The "ANSI" code page of the original platform. An unknown code page in
  // the setting keeps ASCII and replaces every other character.
  static std::string WstringToString(const std::wstring& text);
  static std::wstring StringToWstring(const std::string& bytes);
  static std::string ws2s(const std::wstring& text) { return WstringToString(text); }
  static std::wstring s2ws(const std::string& bytes) { return StringToWstring(bytes); }

  static std::wstring IntToWString(int value);
};
