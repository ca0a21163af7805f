// One checked path component: the only form in which a name taken from a web
// answer, a link or an archive meets a folder (CFileOperation::Join). A value
// exists only when the check passed, so an unchecked join cannot compile.
//
// Refused: an empty name, "." and "..", and a name holding "/", "\", NUL or a
// control character (U+0001-U+001F, U+007F-U+009F), and a name longer than
// kMaxBytes as UTF-8 (no file system here takes a longer component).
// Everything else passes, blanks and Chinese names included. The check covers the whole component
// the caller appends (for example name + ".png"), so build that first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class SafeFileName {
 public:
  static constexpr size_t kMaxBytes = 255;

  // No value when the name is refused.
  static std::optional<SafeFileName> Make(std::wstring name);
  static bool IsSafe(std::wstring_view name);

  const std::wstring& value() const { return name_; }

 private:
  explicit SafeFileName(std::wstring name) : name_(std::move(name)) {}
  std::wstring name_;
};
