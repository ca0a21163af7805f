/*
 * Builds a web address from typed parts: the path template is filled with values, BuildWebUrl puts
 * the host in front, and the joined keys and the tail follow as plain text. FillUrlTemplate walks
 * the template once and has each value render itself for the conversion letter met, so a letter
 * that does not fit the type converts the value.
 */
#include "web/UrlTemplate.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "common/CCodeOperation.h"

namespace {

std::wstring Widen(const char* begin, const char* end) { return std::wstring(begin, end); }

std::wstring Decimal(long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return Widen(buf, r.ptr);
}

// printf's "%f": six decimals, "." whatever the locale.
std::wstring Fixed6(double v) {
  // Sign, point and six decimals bring the longest text to 317 characters.
  char buf[400];  // DBL_MAX has 309 integer digits
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return std::wstring();
  return Widen(buf, r.ptr);
}

long long Truncate(double v) {
  // NaN fails both comparisons below, and casting it would be undefined.
  if (std::isnan(v)) return 0;
  // The bound is 2^63, exact as a double; INT64_MAX itself is not.
  if (v >= 9223372036854775808.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<long long>(v);
}

}  // namespace

std::wstring UrlValue::Render(wchar_t conversion) const {
  switch (kind_) {
    case Kind::Integer:
      return conversion == L'f' ? Fixed6(static_cast<double>(integer_)) : Decimal(integer_);
    case Kind::Real:
      return conversion == L'd' ? Decimal(Truncate(real_)) : Fixed6(real_);
    case Kind::Text:
      break;
  }
  return text_;
}

std::wstring FillUrlTemplate(const std::wstring& pathTemplate,
                             const std::vector<UrlValue>& values) {
  std::wstring out;
  out.reserve(pathTemplate.size());
  size_t next = 0;
  for (size_t i = 0; i < pathTemplate.size(); ++i) {
    const wchar_t c = pathTemplate[i];
    // A final "%" has no letter after it; copying it here keeps the read of i + 1 in range.
    if (c != L'%' || i + 1 == pathTemplate.size()) {
      out += c;
      continue;
    }
    const wchar_t conv = pathTemplate[i + 1];
    if (conv == L'%') {
      out += L'%';
      ++i;
    } else if (conv == L's' || conv == L'S' || conv == L'd' || conv == L'f') {
      if (next < values.size()) out += values[next].Render(conv);
      // "a=%d&b=%s%%" with the single value 5 gives "a=5&b=%".
      ++next;
      ++i;
    } else {
      // Only the "%" is copied and the next pass takes what follows, so "%5d" stays "%5d" and uses
      // no value.
      out += c;
    }
  }
  return out;
}

std::wstring FormatWebUrl(WebHostKind kind, WebHostFamily family,
                          const std::wstring& pathTemplate, const std::vector<UrlValue>& values,
                          const UrlKeys& keys, const std::wstring& tail) {
  std::vector<std::wstring> names, texts;
  names.reserve(keys.size());
  texts.reserve(keys.size());
  for (const auto& [name, text] : keys) {
    names.push_back(name);
    texts.push_back(text);
  }
  return BuildWebUrl(kind, family, FillUrlTemplate(pathTemplate, values)) +
         JoinUrlParams(names, texts) + tail;
}

std::string FormatWebUrlUtf8(WebHostKind kind, WebHostFamily family,
                             const std::wstring& pathTemplate,
                             const std::vector<UrlValue>& values, const UrlKeys& keys,
                             const std::wstring& tail) {
  return CCodeOperation::UnicodeToUTF_8(
      FormatWebUrl(kind, family, pathTemplate, values, keys, tail));
}
