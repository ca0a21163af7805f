// Byte text <-> wide text for this layer's own needs (the formatters' "%S",
// the executable's path). Callers above this layer convert through
// CCodeOperation. Undecodable bytes become U+FFFD; wide characters the target
// cannot hold become '?'. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace ostrel_platform {

// charset is an iconv name ("UTF-8", "CP936").
std::wstring DecodeText(std::string_view bytes, const char* charset);
std::string EncodeText(std::wstring_view text, const char* charset);

// The ANSI code page, by the common library's rule: setting
// "Code.AnsiCodePage", a code page number, default 936; 65001 is UTF-8.
std::string AnsiCharset();
std::wstring AnsiToWide(std::string_view bytes);
std::string WideToAnsi(std::wstring_view text);

}  // namespace ostrel_platform
