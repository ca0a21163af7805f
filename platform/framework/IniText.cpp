/*
 * Turns settings files into sections and entries, and converts values to and from a one-line form.
 * ReadFile measures and reads the bytes, picks one encoding for the whole text, decodes it and
 * passes it to Parse. Escape and Unescape are separate steps: Parse returns values as they stand
 * in the file, so a caller that stores escaped values must unescape them itself.
 */
#include "framework/IniText.h"

#include <cwchar>

#include "common/CFileOperation.h"
#include "win32/CodePage.h"

namespace ostrel_framework {
namespace {

std::wstring_view Trim(std::wstring_view s) {
  // CR counts as a blank, which is how CRLF files lose the CR left before each LF.
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

wchar_t Lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

}  // namespace

std::vector<IniSection> IniText::Parse(std::wstring_view text) {
  std::vector<IniSection> out;
  // The unnamed section takes entries that come before any header and guarantees that out.back()
  // exists below.
  out.push_back(IniSection{});
  if (!text.empty() && text.front() == 0xFEFF) text.remove_prefix(1);  // byte-order mark
  while (!text.empty()) {
    size_t end = text.find(L'\n');
    // On a last line without LF, end is npos and substr takes the rest of the text.
    std::wstring_view line = Trim(text.substr(0, end));
    text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
    // A ";" is a comment mark just at the start of a line; in "a=1;2" it belongs to the value.
    if (line.empty() || line.front() == L';') continue;
    if (line.front() == L'[') {
      size_t close = line.find(L']');
      if (close == std::wstring_view::npos) continue;
      // For "[Config]" close is 7, so six characters from index 1 give "Config". A repeated name
      // opens a further section; nothing is merged.
      out.push_back(IniSection{std::wstring(Trim(line.substr(1, close - 1))), {}});
      continue;
    }
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
    size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) continue;
    std::wstring_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    out.back().entries.emplace_back(std::wstring(key), std::wstring(Trim(line.substr(eq + 1))));
  }
  return out;
}

IniText::Encoding IniText::EncodingOf(std::string_view bytes) {
  // Plain ASCII is valid UTF-8 and so counts as kUtf8.
  return ostrel_platform::IsValidUtf8(bytes) ? Encoding::kUtf8 : Encoding::kAnsi;
}

std::wstring IniText::Decode(std::string_view bytes, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? ostrel_platform::Utf8ToWide(bytes)
                                     : ostrel_platform::AnsiToWide(bytes);
}

std::string IniText::Encode(std::wstring_view text, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? ostrel_platform::WideToUtf8(text)
                                     : ostrel_platform::WideToAnsi(text);
}

IniText::FileResult IniText::ReadFile(const std::wstring& path, long long maxBytes,
                                      std::vector<IniSection>& sections, Encoding* encoding) {
  const long long size = CFileOperation::GetFileSizeW(path);
  if (size < 0) return FileResult::kMissing;
  if (size > maxBytes) return FileResult::kFailed;
  const std::string bytes = CFileOperation::ReadFile(path, true);
  // A short read (unreadable, or changed since it was measured) is no file
  // to trust.
  if (static_cast<long long>(bytes.size()) != size) return FileResult::kFailed;
  // A UTF-8 byte-order mark is dropped whatever the rest turns out to be.
  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const Encoding found = EncodingOf(text);
  // The caller's sections are replaced here, after the checks that can reject the file.
  sections = Parse(Decode(text, found));
  if (encoding) *encoding = found;
  return FileResult::kRead;
}

std::wstring IniText::Escape(std::wstring_view value) {
  std::wstring out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    wchar_t c = value[i];
    // Inner blanks survive Parse and stay readable: " a b " becomes "\sa b\s". A single character
    // is both first and last, so a lone blank is escaped too.
    bool edge = i == 0 || i + 1 == value.size();  // blanks there would be trimmed
    switch (c) {
      case L' ': out += edge ? L"\\s" : L" "; break;
      case L'\t': out += edge ? L"\\t" : L"\t"; break;
      case L'\\': out += L"\\\\"; break;
      case L'\r': out += L"\\r"; break;
      case L'\n': out += L"\\n"; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

std::wstring IniText::Unescape(std::wstring_view value) {
  std::wstring out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    wchar_t c = value[i];
    // A backslash at the very end has no partner and is copied as it is.
    if (c == L'\\' && i + 1 < value.size()) {
      wchar_t n = value[i + 1];
      // The two strings run in parallel: "s" is at index 3 of from, and index 3 of to is the
      // blank.
      const wchar_t* from = L"\\rnst";
      const wchar_t* to = L"\\\r\n \t";
      // wcschr also matches the terminating null, so the test of n keeps a null character from
      // counting as an escape.
      if (const wchar_t* f = wcschr(from, n); f && n) {
        out.push_back(to[f - from]);
        // Skips the second character of the pair, so an escaped backslash followed by "n" yields a
        // backslash and "n", not a line feed.
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

bool IniText::SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace ostrel_framework
