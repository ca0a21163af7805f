/*
 * Accepts or refuses a name as one path component, first by its characters, then by its encoded
 * length.
 */
#include "common/SafeFileName.h"

#include <cstdint>
#include <utility>

#include "common/CCodeOperation.h"

std::optional<SafeFileName> SafeFileName::Make(std::wstring name) {
  if (!IsSafe(name)) return std::nullopt;
  return SafeFileName(std::move(name));
}

bool SafeFileName::IsSafe(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    const auto u = static_cast<uint32_t>(c);
    if (c == L'/' || c == L'\\' || u < 0x20 || (u >= 0x7F && u <= 0x9F)) return false;
  }
  // Counts bytes, not characters: 85 three-byte Chinese characters make 255 and pass, 86 make 258
  // and fail.
  return CCodeOperation::UnicodeToUTF_8(std::wstring(name)).size() <= kMaxBytes;
}
