/*
 * Parses dotted versions into a vector of ints, compares them and prints them back. Both
 * constructors go through ParseDotted, wide text as UTF-8, and GetFileVersion feeds the same path.
 */
#include "common/CVersion.h"

#include <climits>
#include <fstream>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "win32/Settings.h"

namespace {

std::vector<int> ParseDotted(const std::string& text) {
  std::vector<int> parts;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size()) return parts;
  for (;;) {
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + (text[i] - '0');
      // Capping at each digit keeps v * 10 within long long however long the number is.
      if (v > INT_MAX) v = INT_MAX;
      ++i;
    }
    // Pushed even without digits, so "7." gives 7 and 0, and "12.2b.x" gives 12, 2 and 0.
    parts.push_back(static_cast<int>(v));
    // Rest of this part (e.g. "2b") is ignored.
    while (i < text.size() && text[i] != '.') ++i;
    if (i == text.size()) break;
    ++i;  // the dot
  }
  return parts;
}

}  // namespace

CVersion::CVersion(const std::string& dotted) : parts_(ParseDotted(dotted)) {}

CVersion::CVersion(const std::wstring& dotted)
    : parts_(ParseDotted(CCodeOperation::UnicodeToUTF_8(dotted))) {}

CVersion CVersion::GetFileVersion(const std::wstring& path) {
  std::string text;
  std::ifstream side(CFileOperation::ToNativePath(path) + ".version");
  if (side) std::getline(side, text);
  // A missing file, an empty first line or one without a digit falls back to the setting.
  if (text.find_first_of("0123456789") == std::string::npos)
    text = CCodeOperation::UnicodeToUTF_8(ostrel_platform::GetSetting(L"Client.Version", L"1.0.0.0"));
  CVersion v(text);
  // Pads or cuts to four parts: "7.1" becomes 7.1.0.0.
  v.parts_.resize(4, 0);
  return v;
}

std::string CVersion::ToString() const {
  std::string out;
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (i) out += '.';
    out += std::to_string(parts_[i]);
  }
  return out;
}

std::wstring CVersion::ToStringW() const { return CCodeOperation::UTF_8ToUnicode(ToString()); }

int CVersion::CompareTo(const CVersion& other) const {
  size_t n = parts_.size() > other.parts_.size() ? parts_.size() : other.parts_.size();
  for (size_t i = 0; i < n; ++i) {
    // Part supplies 0 past the end, so "7.0" against "7.0.1" compares 0 with 1 and gives -1.
    int a = Part(i), b = other.Part(i);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}
