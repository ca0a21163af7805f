// Byte text <-> wide text (wchar_t is UTF-32 here): the one code-page
// converter of the tree. This layer uses it for the formatters' "%S", the
// executable's path and the HTTP client's narrow text; the common library's
// CCodeOperation is built on it.
// UTF-8 goes through our own strict codec, every other code page through
// iconv. Undecodable bytes become U+FFFD; a character the target cannot hold
// becomes what `Unmappable` says. Nothing throws or stops early. Thread-safe:
// each call opens its own converter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel_platform {

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF. Each
// maximal ill-formed subsequence becomes one U+FFFD; a wide value that is no
// Unicode scalar is written as U+FFFD.
std::wstring Utf8ToWide(std::string_view bytes);
std::string WideToUtf8(std::wstring_view text);
// True when the bytes are strict UTF-8 throughout (Utf8ToWide replaces
// nothing).
bool IsValidUtf8(std::string_view bytes);

// What a wide character the target code page cannot hold (or a value that
// is no Unicode scalar) becomes.
enum class Unmappable {
  kQuestionMark,  // '?'
  kUtf8,          // its UTF-8 bytes (U+FFFD's for a non-scalar)
};

// charset is a name ("UTF-8", "CP936", any iconv name). No value when the
// charset is unknown (empty text gives empty text whatever the charset).
std::optional<std::wstring> TryDecodeText(std::string_view bytes, const char* charset);
std::optional<std::string> TryEncodeText(std::wstring_view text, const char* charset,
                                         Unmappable unmappable = Unmappable::kQuestionMark);

// As above, but an unknown charset keeps ASCII and treats every other
// character as undecodable or unmappable.
std::wstring DecodeText(std::string_view bytes, const char* charset);
std::string EncodeText(std::wstring_view text, const char* charset,
                       Unmappable unmappable = Unmappable::kQuestionMark);

// The ANSI code page: setting "Code.AnsiCodePage", a code page number,
// default 936 (also for a value that is no code page number); 65001 is UTF-8.
std::string AnsiCharset();
// ASCII-only text passes unchanged without a converter.
std::wstring AnsiToWide(std::string_view bytes);
std::string WideToAnsi(std::wstring_view text, Unmappable unmappable = Unmappable::kQuestionMark);

}  // namespace ostrel_platform
