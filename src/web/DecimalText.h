// The one reader of decimal text as the module's answers and settings are
// read (atoi/_wtoi): leading blanks, an optional sign, the leading digits;
// no digits give 0. Callers pick what a value outside int32 becomes: the
// nearest bound (Saturating) or 0 (OrZero). Narrow and wide text alike.
#pragma once

#include <cctype>
#include <climits>
#include <cwctype>
#include <string_view>

namespace decimal_text {

inline bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool IsBlank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

struct Leading {
  long long value = 0;
  bool overflow = false;  // beyond long long; value is then the bound
};

template <class C>
Leading ReadLeading(std::basic_string_view<C> text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == C('+') || text[i] == C('-'))) negative = text[i++] == C('-');
  Leading out;
  for (; i < text.size() && text[i] >= C('0') && text[i] <= C('9'); ++i) {
    const int digit = static_cast<int>(text[i] - C('0'));
    if (out.value > (LLONG_MAX - digit) / 10) {
      out.value = negative ? LLONG_MIN : LLONG_MAX;
      out.overflow = true;
      return out;
    }
    out.value = out.value * 10 + digit;
  }
  if (negative) out.value = -out.value;
  return out;
}

}  // namespace decimal_text

inline long long DecimalToInt64Saturating(std::wstring_view text) {
  return decimal_text::ReadLeading(text).value;
}

template <class C>
int DecimalToIntSaturating(std::basic_string_view<C> text) {
  const long long v = decimal_text::ReadLeading(text).value;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

template <class C>
int DecimalToIntOrZero(std::basic_string_view<C> text) {
  const decimal_text::Leading r = decimal_text::ReadLeading(text);
  if (r.overflow || r.value > INT_MAX || r.value < INT_MIN) return 0;
  return static_cast<int>(r.value);
}
