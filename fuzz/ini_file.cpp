// Arbitrary bytes as a profile file, read and rewritten through the common
// library. Names come from a fixed list and from the file's own lines, so the
// rewrite hits existing sections and keys as well as new ones. After each
// accepted write the value must read back, also under the names in lower
// case, and every earlier write must still read back unless a later one
// named the same key. A file is read as UTF-8 when it is valid UTF-8
// throughout, else in the "ANSI" code page, and a value comes back as that
// encoding can hold it (a character it cannot hold reads as "?"). A rewrite
// can change which one applies (the last invalid byte replaced), and then
// every line reads differently: values are compared only up to that write.
#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "win32/CodePage.h"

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

bool FileIsUtf8(const std::wstring& file) {
  return ostrel_platform::IsValidUtf8(CFileOperation::ReadFile(file, true));
}

// The value as the file's encoding gives it back.
std::wstring AsStored(const std::wstring& value, bool utf8) {
  if (utf8) return CCodeOperation::UTF_8ToUnicode(CCodeOperation::UnicodeToUTF_8(value));
  return CCodeOperation::StringToWstring(CCodeOperation::WstringToString(value));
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
void NamesFromText(const std::string& bytes, bool utf8, std::vector<Name>& names,
                   std::wstring& lastLine) {
  std::vector<std::wstring> sections, keys;
  size_t pos = 0;
  while (pos <= bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) nl = bytes.size();
    const std::string raw = bytes.substr(pos, nl - pos);
    const std::wstring line =
        utf8 ? CCodeOperation::UTF_8ToUnicode(raw) : CCodeOperation::StringToWstring(raw);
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
  NamesFromText(bytes, ostrel_platform::IsValidUtf8(bytes), names, lastLine);

  // Reads of the file as it came: a value never spans lines.
  for (const Name& n : names)
    Require(CFileOperation::GetIniFileValue(file, n.section, n.key).find(L'\n') == std::wstring::npos);

  const std::wstring values[] = {L"1", lastLine, L"  padded value\t", L"a\r\nb", L"x=y;z"};
  struct Written {
    Name name;
    std::wstring value;
    bool utf8;  // the file's encoding after the write
  };
  std::vector<Written> written;
  size_t v = 0;
  bool flipped = false;
  for (const Name& n : names) {
    const std::wstring& value = values[v++ % (sizeof values / sizeof values[0])];
    const bool before = FileIsUtf8(file);
    const bool ok = CFileOperation::SetIniFileValue(file, n.section, n.key, value);
    Require(ok == Acceptable(n.section, n.key, value));
    if (!ok) continue;
    const bool after = FileIsUtf8(file);
    if (before != after) {
      flipped = true;
      written.clear();
    }
    if (flipped) continue;
    // Whatever name the write landed under, an earlier value there is gone.
    std::erase_if(written, [&](const Written& w) {
      return (SameName(w.name.section, n.section) && SameName(w.name.key, n.key)) ||
             (SameName(w.name.section, AsStored(n.section, after)) &&
              SameName(w.name.key, AsStored(n.key, after)));
    });
    // A name the encoding cannot hold is written as another name.
    if (AsStored(n.section, after) != n.section || AsStored(n.key, after) != n.key) continue;
    const std::wstring got = CFileOperation::GetIniFileValue(file, n.section, n.key);
    if (PlainValue(Trim(value))) Require(got == AsStored(Trim(value), after));
    Require(CFileOperation::GetIniFileValue(file, AsciiLower(n.section), AsciiLower(n.key)) == got);
    written.push_back({n, value, after});
  }
  const bool utf8 = FileIsUtf8(file);
  for (const Written& w : written) {
    if (!PlainValue(Trim(w.value))) continue;
    Require(CFileOperation::GetIniFileValue(file, w.name.section, w.name.key) ==
            AsStored(Trim(w.value), utf8));
  }
  return 0;
}
