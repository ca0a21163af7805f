/*
 * Converts between wide text and UTF-8, code page 936 and the "ANSI" code page by passing each
 * call to the converters of ostrel_platform. UTF-8 and code page 936 are never converted directly:
 * both directions go through wide text. The class holds no state, so calls may come in any order.
 */
#include "common/CCodeOperation.h"

#include <string>

#include "win32/CodePage.h"

// Conversions live in the lowest layer's converter; this class keeps the
// module's names.

namespace {

// When the converter gives no result, the caller gets empty text, the same as for empty input.
std::wstring CodePageToUnicode(const std::string& bytes, const char* codePage) {
  return ostrel_platform::TryDecodeText(bytes, codePage).value_or(std::wstring());
}

std::string UnicodeToCodePage(const std::wstring& text, const char* codePage) {
  return ostrel_platform::TryEncodeText(text, codePage).value_or(std::string());
}

}  // namespace

std::string CCodeOperation::UnicodeToUTF_8(const std::wstring& text) {
  return ostrel_platform::WideToUtf8(text);
}
std::wstring CCodeOperation::UTF_8ToUnicode(const std::string& bytes) {
  return ostrel_platform::Utf8ToWide(bytes);
}

std::string CCodeOperation::UnicodeToGB2312(const std::wstring& text) {
  return UnicodeToCodePage(text, "CP936");
}
std::wstring CCodeOperation::GB2312ToUnicode(const std::string& bytes) {
  return CodePageToUnicode(bytes, "CP936");
}
std::string CCodeOperation::UTF_8ToGB2312(const std::string& bytes) {
  // A character can be lost at either step: bad UTF-8 when widening, or a character code page 936
  // lacks when narrowing.
  return UnicodeToGB2312(UTF_8ToUnicode(bytes));
}
std::string CCodeOperation::GB2312ToUTF_8(const std::string& bytes) {
  return UnicodeToUTF_8(GB2312ToUnicode(bytes));
}

std::string CCodeOperation::WstringToString(const std::wstring& text) {
  return ostrel_platform::WideToAnsi(text);
}
std::wstring CCodeOperation::StringToWstring(const std::string& bytes) {
  return ostrel_platform::AnsiToWide(bytes);
}

std::wstring CCodeOperation::IntToWString(int value) { return std::to_wstring(value); }
