// Arbitrary bytes as a profile file, read and rewritten through the common
// library. Names come from a fixed list and from the file's own lines, so the
// rewrite hits existing sections and keys as well as new ones. After each
// accepted write the value must read back, also under the names in lower
// case, and every earlier write must still read back unless a later one
// named the same key.
#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"

namespace {

using ostrel_fuzz::Dir;
using ostrel_fuzz::Require;

std::wstring Trim(const std::wstring& s) {
  const size_t b = s.find_first_not_of(L" \t");
  if (b == std::wstring::npos) return L"";
  return s.substr(b, s.find_last_not_of(L" \t") - b + 1);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  const std::wstring x = Trim(a), y = Trim(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::towlower(static_cast<wint_t>(x[i])) != std::towlower(static_cast<wint_t>(y[i])))
      return false;
  return true;
}

// Names match without regard to case, so the reader must find a value under
// the name with its ASCII letters lowered.
std::wstring AsciiLower(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

bool HasBreak(const std::wstring& s) { return s.find_first_of(L"\r\n") != std::wstring::npos; }

// The writes the header promises to accept.
bool Acceptable(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  const std::wstring s = Trim(section), k = Trim(key);
  return !s.empty() && !k.empty() && !HasBreak(s) && !HasBreak(k) && !HasBreak(value) &&
         s.find(L']') == std::wstring::npos && k.find(L'=') == std::wstring::npos &&
         k[0] != L'[' && k[0] != L';';
}

// A value that reads back as written: no blanks at its ends (they are
// dropped) and not wrapped in quotes (the reader may strip them).
bool PlainValue(const std::wstring& value) {
  if (value != Trim(value)) return false;
  return !(value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
           value.back() == value.front());
}

struct Name {
  std::wstring section, key;
};

// Section and key names as written in the file's lines (raw, so they keep
// their blanks and odd bytes), and the last line as a value.
void NamesFromText(const std::string& bytes, std::vector<Name>& names, std::wstring& lastLine) {
  std::vector<std::wstring> sections, keys;
  size_t pos = 0;
  while (pos <= bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) nl = bytes.size();
    const std::wstring line = CCodeOperation::UTF_8ToUnicode(bytes.substr(pos, nl - pos));
    lastLine = line;
    const size_t open = line.find(L'[');
    const size_t close = line.find(L']');
    if (open != std::wstring::npos && close != std::wstring::npos && close > open) {
      if (sections.size() < 2) sections.push_back(line.substr(open + 1, close - open - 1));
    } else if (const size_t eq = line.find(L'='); eq != std::wstring::npos && keys.size() < 2) {
      keys.push_back(line.substr(0, eq));
    }
    pos = nl + 1;
  }
  if (sections.empty()) sections.push_back(L"Fuzz");
  if (keys.empty()) keys.push_back(L"Key");
  for (const auto& s : sections)
    for (const auto& k : keys) names.push_back({s, k});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring file = Dir().file(std::wstring(L"in.ini"));
  if (!CFileOperation::WriteBinFile(file, bytes.data(), bytes.size())) return 0;

  std::vector<Name> names = {{L"Common", L"Platform"}, {L" common ", L"PLATFORM"},
                             {L"Settings", L"Net.ConnectTimeoutMs"}};
  std::wstring lastLine;
  NamesFromText(bytes, names, lastLine);

  // Reads of the file as it came: a value never spans lines.
  for (const Name& n : names)
    Require(CFileOperation::GetIniFileValue(file, n.section, n.key).find(L'\n') == std::wstring::npos);

  const std::wstring values[] = {L"1", lastLine, L"  padded value\t", L"a\r\nb", L"x=y;z"};
  struct Written {
    Name name;
    std::wstring value;
  };
  std::vector<Written> written;
  size_t v = 0;
  for (const Name& n : names) {
    const std::wstring& value = values[v++ % (sizeof values / sizeof values[0])];
    const bool ok = CFileOperation::SetIniFileValue(file, n.section, n.key, value);
    Require(ok == Acceptable(n.section, n.key, value));
    if (!ok) continue;
    const std::wstring got = CFileOperation::GetIniFileValue(file, n.section, n.key);
    if (PlainValue(Trim(value))) Require(got == Trim(value));
    Require(CFileOperation::GetIniFileValue(file, AsciiLower(n.section), AsciiLower(n.key)) == got);
    std::erase_if(written, [&](const Written& w) {
      return SameName(w.name.section, n.section) && SameName(w.name.key, n.key);
    });
    written.push_back({n, value});
  }
  for (const Written& w : written) {
    if (!PlainValue(Trim(w.value))) continue;
    Require(CFileOperation::GetIniFileValue(file, w.name.section, w.name.key) == Trim(w.value));
  }
  return 0;
}
