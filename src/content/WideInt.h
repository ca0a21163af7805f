// Decimal text read the way the module's settings and answers are read on
// the original platform (_wtoi/atoi): leading blanks, an optional sign, the
// leading digits; no digits give 0. Out-of-range values saturate instead of
// overflowing.
#pragma once

#include <climits>
#include <cwctype>
#include <string>

inline long long WideToInt64(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    const int digit = text[i] - L'0';
    if (value > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

inline int WideToInt(const std::wstring& text) {
  const long long v = WideToInt64(text);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}
