// Decimal text read the way the module's settings and answers are read on
// the original platform (_wtoi): out-of-range values saturate.
#pragma once

#include <string>

#include "web/DecimalText.h"

inline long long WideToInt64(const std::wstring& text) { return DecimalToInt64Saturating(text); }

inline int WideToInt(const std::wstring& text) { return DecimalToIntSaturating(std::wstring_view(text)); }
