// The INI text form the framework's settings files use. Internal to this
// library (and its fuzz target).
//
// Lines end with LF (a CR before it is dropped); names and values are trimmed
// of blanks; "[name]" opens a section (text after "]" is ignored); "key=value"
// lines belong to the last section ("" before any); lines starting with ";"
// (the one comment mark, as in the common library's profile files), and
// lines that are neither, are skipped.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel_framework {

struct IniSection {
  std::wstring name;
  std::vector<std::pair<std::wstring, std::wstring>> entries;  // in file order
};

class IniText {
 public:
  static std::vector<IniSection> Parse(std::wstring_view text);

  enum class FileResult {
    kRead,
    kMissing,  // no regular file at the path
    kFailed,   // larger than maxBytes, or not read whole
  };
  // How a file's bytes are read: UTF-8 when the whole file is valid UTF-8,
  // else the "ANSI" code page ("Code.AnsiCodePage"). Text written back to
  // the file uses the same, so a file never mixes encodings.
  enum class Encoding { kUtf8, kAnsi };
  static Encoding EncodingOf(std::string_view bytes);
  static std::wstring Decode(std::string_view bytes, Encoding encoding);
  static std::string Encode(std::wstring_view text, Encoding encoding);

  // Reads a file of at most maxBytes and parses it into sections (left
  // untouched unless kRead); encoding, when given, gets the file's.
  static FileResult ReadFile(const std::wstring& path, long long maxBytes,
                             std::vector<IniSection>& sections, Encoding* encoding = nullptr);
  // Values for a line: "\\", "\r", "\n" stand for backslash, CR and LF, and
  // "\s", "\t" for a blank or tab at either end (which Parse would trim).
  static std::wstring Escape(std::wstring_view value);
  // An unknown escape keeps its backslash.
  static std::wstring Unescape(std::wstring_view value);
  // Case-insensitive for ASCII letters, as names are on the original.
  static bool SameName(std::wstring_view a, std::wstring_view b);
};

}  // namespace ostrel_framework
