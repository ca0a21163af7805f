#include "web/LogExcerpt.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "common/CCodeOperation.h"
#include "win32/Settings.h"

namespace LogExcerpt {

size_t MaxBytes() {
  return static_cast<size_t>(
      ostrel_platform::GetSettingInRange(L"Log.ExcerptBytes", kDefaultBytes, 0, LLONG_MAX));
}

std::string Head(const std::string& body) {
  size_t cut = std::min(body.size(), MaxBytes());
  // Back over continuation bytes, so a UTF-8 letter is not split.
  for (int i = 0; i < 3 && cut > 0 && cut < body.size() &&
                  (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80;
       ++i)
    --cut;
  return body.substr(0, cut);
}

std::wstring LengthNote(size_t length, size_t shown) {
  std::wstring note = L"(" + std::to_wstring(length) + L" bytes";
  if (shown < length) note += L", first " + std::to_wstring(shown) + L" shown";
  return note + L") ";
}

std::wstring Of(const std::string& body) {
  return Of(body, [](const std::string& s) { return CCodeOperation::StringToWstring(s); });
}

namespace {

template <class Str>
Str MaskPiIn(const Str& text, const Str& hidden) {
  using Char = typename Str::value_type;
  Str out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = 0; at + 3 <= text.size(); ++at) {
    const bool keyStart = at == 0 || text[at - 1] == Char('&') || text[at - 1] == Char('?');
    if (!keyStart || text[at] != Char('p') || text[at + 1] != Char('i') ||
        text[at + 2] != Char('='))
      continue;
    const size_t value = at + 3;
    size_t end = value;
    while (end < text.size() && text[end] != Char('&') && text[end] != Char('#')) ++end;
    out.append(text, from, value - from);
    out += hidden;
    from = end;
    at = end > 0 ? end - 1 : 0;
  }
  out.append(text, from, Str::npos);
  return out;
}

}  // namespace

std::wstring MaskPi(const std::wstring& text) { return MaskPiIn(text, std::wstring(L"<hidden>")); }

std::string MaskPi(const std::string& text) { return MaskPiIn(text, std::string("<hidden>")); }

std::wstring EscapeControls(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    const unsigned long u = static_cast<unsigned long>(c);
    if (c == L'\\') {
      out += L"\\\\";
    } else if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\r') {
      out += L"\\r";
    } else if (c == L'\t') {
      out += L"\\t";
    } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) {
      wchar_t escape[8];
      std::swprintf(escape, 8, L"\\u%04lX", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace LogExcerpt
