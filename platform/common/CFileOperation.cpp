/*
 * Handles files, directories, path strings and INI profiles named by wide paths with either kind
 * of separator. File system calls get the path only after ToNativePath has turned it into UTF-8
 * with forward slashes. Writers create the parent directory, fill an AtomicFile and report success
 * only if its Commit succeeds. The INI calls read the whole file, split it into lines and parse
 * them one by one under a shared lock. A change touches as few lines as it can and writes all of
 * them back.
 */
#include "common/CFileOperation.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "common/FileWrite.h"
#include "common/Md5.h"
#include "win32/CodePage.h"
#include "win32/ThreadAnnotations.h"

namespace fs = std::filesystem;

namespace {

fs::path Native(const std::wstring& path) { return fs::path(CFileOperation::ToNativePath(path)); }

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t LastSep(const std::wstring& path) { return path.find_last_of(L"\\/"); }

// --- INI files -------------------------------------------------------------

// Serialises every read-modify-write of profile files in this process. It
// guards files, not memory, so nothing carries GUARDED_BY it.
ostrel_platform::Mutex& IniLock() {
  // A local static is built on first use, and the language makes that first use safe between
  // threads.
  static ostrel_platform::Mutex m;
  return m;
}

struct IniLine {
  std::string text;  // the line's bytes without its ending
  std::string eol;   // "\r\n", "\n" or "" (last line)
};

// Joining text and eol of all lines gives the input back byte for byte, which SetIniFileValue
// relies on. "a\r\nb" becomes {"a", "\r\n"} and {"b", ""}; empty input gives no lines, and a '\r'
// without '\n' stays in the text.
std::vector<IniLine> SplitLines(const std::string& bytes) {
  std::vector<IniLine> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    IniLine line;
    if (nl == std::string::npos) {
      line.text = bytes.substr(pos);
      pos = bytes.size();
    } else {
      size_t end = nl;
      line.eol = "\n";
      // The test end > pos comes first because an empty line has no byte of its own before the
      // '\n'; at the start of the file, end - 1 would wrap around.
      if (end > pos && bytes[end - 1] == '\r') {
        --end;
        line.eol = "\r\n";
      }
      line.text = bytes.substr(pos, end - pos);
      pos = nl + 1;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Blanks around INI names and values: spaces and tabs only.
std::wstring TrimW(const std::wstring& s) { return CStrOperation::trimW(s, L" \t"); }

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CStrOperation::CompareUnCase(a, b) == 0;
}

// kBlank: empty or blanks only; kOther: a comment or a line of no form.
enum class LineKind { kBlank, kOther, kSection, kKey };

// Reads one line; `name` gets the section or key, `value` the value.
// A host INI file is read as UTF-8 when the whole file is valid UTF-8, else in
// the "ANSI" code page; what is written back uses the same encoding, so a
// file never mixes them.
enum class IniEncoding { kUtf8, kAnsi };

// Pure ASCII is valid UTF-8, so the first non-ASCII value put into such a file is written as
// UTF-8.
IniEncoding EncodingOf(const std::string& bytes) {
  return ostrel_platform::IsValidUtf8(bytes) ? IniEncoding::kUtf8 : IniEncoding::kAnsi;
}

std::wstring DecodeIni(const std::string& bytes, IniEncoding encoding) {
  return encoding == IniEncoding::kUtf8 ? CCodeOperation::UTF_8ToUnicode(bytes)
                                        : CCodeOperation::StringToWstring(bytes);
}

std::string EncodeIni(const std::wstring& text, IniEncoding encoding) {
  return encoding == IniEncoding::kUtf8 ? CCodeOperation::UnicodeToUTF_8(text)
                                        : CCodeOperation::WstringToString(text);
}

// Sets name for a section, name and value for a key, and leaves both alone for the other kinds.
// The line is split at its first '=', so "a = b=c" gives name "a" and value "b=c".
LineKind ParseLine(const std::string& raw, bool first, IniEncoding encoding, std::wstring& name,
                   std::wstring& value) {
  std::string text = raw;
  // A byte order mark can only stand at the start of the file. Left in place, it would hide the
  // '[' of a section on the first line. Only the local copy is cut; the caller's line keeps its
  // bytes.
  if (first && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::wstring line = TrimW(DecodeIni(text, encoding));
  if (line.empty()) return LineKind::kBlank;
  if (line[0] == L';') return LineKind::kOther;
  if (line[0] == L'[') {
    size_t close = line.find(L']');
    // A '[' line without ']' is no section header, so it does not end the section being read. Text
    // after the first ']' is ignored.
    if (close == std::wstring::npos) return LineKind::kOther;
    name = TrimW(line.substr(1, close - 1));
    return LineKind::kSection;
  }
  size_t eq = line.find(L'=');
  if (eq == std::wstring::npos) return LineKind::kOther;
  name = TrimW(line.substr(0, eq));
  value = TrimW(line.substr(eq + 1));
  // One matching pair of quotes is removed after trimming, so blanks inside the quotes survive.
  // The length test keeps a single quote character from counting as both ends.
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return LineKind::kKey;
}

bool HasLineBreak(const std::wstring& s) { return s.find_first_of(L"\r\n") != std::wstring::npos; }

}  // namespace

// Every backslash becomes a slash, so a file whose name itself contains a backslash cannot be
// reached through this class.
std::string CFileOperation::ToNativePath(const std::wstring& path) {
  std::wstring p = path;
  for (wchar_t& c : p)
    if (c == L'\\') c = L'/';
  return CCodeOperation::UnicodeToUTF_8(p);
}

// The error_code overload makes a missing or unreachable path give false rather than an exception.
// Symbolic links are followed.
bool CFileOperation::IsFileExist(const std::wstring& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(Native(path), ec);
}

bool CFileOperation::IsDirExist(const std::wstring& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(Native(path), ec);
}

bool CFileOperation::MakeLocalDir(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::path p = Native(path);
  fs::create_directories(p, ec);
  // The answer comes from looking at the path afterwards, since create_directories also returns
  // false when the directory was already there.
  return fs::is_directory(p, ec);
}

// Joins with exactly one separator added or kept, in the style dir already uses: "C:\a" and "\b"
// give "C:\a\b". A dir without any separator gets '/', and an empty dir returns name unchanged,
// leading separators included.
std::wstring CFileOperation::MakeFilePath(const std::wstring& dir, const std::wstring& name) {
  if (dir.empty()) return name;
  std::wstring n = name;
  while (!n.empty() && IsSep(n.front())) n.erase(0, 1);
  if (IsSep(dir.back())) return dir + n;
  size_t last = LastSep(dir);
  wchar_t sep = (last != std::wstring::npos) ? dir[last] : L'/';
  return dir + sep + n;
}

bool CFileOperation::DeleteFileW(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::path p = Native(path);
  // symlink_status looks at the link itself, so a link to a directory is removed as a link, while
  // a real directory is refused.
  if (fs::is_directory(fs::symlink_status(p, ec))) return false;
  fs::remove(p, ec);
  // Success means the path is gone, so deleting a file that never existed returns true.
  return !fs::exists(fs::symlink_status(p, ec));
}

// Removes the directory with all its contents; a plain file at this path is removed too. As in
// DeleteFileW, a path that was already missing counts as success.
bool CFileOperation::DeleteDir(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::path p = Native(path);
  fs::remove_all(p, ec);
  return !fs::exists(fs::symlink_status(p, ec));
}

bool CFileOperation::DeleteDirectory(const std::wstring& path) { return DeleteDir(path); }

bool CFileOperation::CopyFileW(const std::wstring& from, const std::wstring& to, bool failIfExists) {
  std::error_code ec;
  fs::path src = Native(from);
  std::string dst = ToNativePath(to);
  if (!fs::is_regular_file(src, ec)) return false;
  // Checks the link itself, so even a symbolic link whose target is missing counts as an existing
  // destination.
  if (failIfExists && fs::exists(fs::symlink_status(dst, ec))) return false;
  std::ifstream in(src, std::ios::binary);
  if (!in || !ostrel_common::MakeParent(dst)) return false;
  ostrel_common::AtomicFile out(dst);
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    // The last read usually comes up short and sets the fail state, yet its gcount() bytes still
    // have to be written before the loop ends.
    if (in.gcount() > 0 && !out.Write(buf, static_cast<size_t>(in.gcount()))) return false;
  }
  // Reaching the end sets eof and fail but not bad, so bad() singles out a real read error.
  // Returning here skips Commit, so a partial copy is not reported as done.
  if (in.bad()) return false;
  return out.Commit();
}

// A file that cannot be opened gives "", the same as an empty one. With binary false, each "\r\n"
// becomes "\n" while other '\r' bytes stay: "a\r\r\nb" becomes "a\r\nb".
std::string CFileOperation::ReadFile(const std::wstring& path, bool binary) {
  std::ifstream in(Native(path), std::ios::binary);
  if (!in) return "";
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!binary) {
    std::string text;
    text.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
      text += data[i];
    }
    data.swap(text);
  }
  return data;
}

bool CFileOperation::WriteBinFile(const std::wstring& path, const char* data, size_t length) {
  // Null data is accepted only with length 0.
  if (path.empty() || (!data && length)) return false;
  std::string target = ToNativePath(path);
  if (!ostrel_common::MakeParent(target)) return false;
  ostrel_common::AtomicFile out(target);
  return out.Write(data, length) && out.Commit();
}

// Gives -1 for anything but a regular file and when the size cannot be read, so 0 means a file
// that is really empty.
long long CFileOperation::GetFileSizeW(const std::wstring& path) {
  std::error_code ec;
  fs::path p = Native(path);
  if (!fs::is_regular_file(p, ec)) return -1;
  auto n = fs::file_size(p, ec);
  return ec ? -1 : static_cast<long long>(n);
}

// Hashes in blocks of 64 KiB, so memory use does not grow with the file. A failed open, read or
// digest update gives "", which cannot be mistaken for a digest.
std::string CFileOperation::GetFileMD5(const std::wstring& path) {
  std::ifstream in(Native(path), std::ios::binary);
  if (!in) return "";
  ostrel_common::Md5 md5;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    if (in.gcount() > 0 && !md5.Update(buf, static_cast<size_t>(in.gcount()))) return "";
  }
  if (in.bad()) return "";
  return md5.HexDigest();
}

// A path that ends in a separator gives an empty name.
std::wstring CFileOperation::GetFileName(const std::wstring& path) {
  size_t last = LastSep(path);
  return last == std::wstring::npos ? path : path.substr(last + 1);
}

// Cuts at the last dot of the name only: "a.tar.gz" gives "a.tar" and ".rc" gives "". Dots in
// directory names do not count, as GetFileName has removed them.
std::wstring CFileOperation::GetFileNameNoExt(const std::wstring& path) {
  std::wstring name = GetFileName(path);
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// The extension comes without its dot; "name" and "name." both give "".
std::wstring CFileOperation::GetFileExt(const std::wstring& path) {
  std::wstring name = GetFileName(path);
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? L"" : name.substr(dot + 1);
}

// Keeps the trailing separator, so GetFileDir followed by GetFileName always adds up to the
// original path.
std::wstring CFileOperation::GetFileDir(const std::wstring& path) {
  size_t last = LastSep(path);
  return last == std::wstring::npos ? L"" : path.substr(0, last + 1);
}

// The result ends in '/' in every case, so a file name can be appended directly; "./" stands in
// when the directory cannot be read.
std::wstring CFileOperation::GetCurrWorkingDir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return L"./";
  std::wstring w = CCodeOperation::UTF_8ToUnicode(cwd.string());
  if (w.empty() || w.back() != L'/') w += L'/';
  return w;
}

// Returns the first match for key in the first section of that name. A missing file, section or
// key gives "", which looks the same as a key with an empty value. Keys ahead of the first section
// header are never found.
std::wstring CFileOperation::GetIniFileValue(const std::wstring& file, const std::wstring& section,
                                             const std::wstring& key) {
  const std::wstring sec = TrimW(section), k = TrimW(key);
  ostrel_platform::MutexLock guard(IniLock());
  const std::string bytes = ReadFile(file, true);
  const IniEncoding encoding = EncodingOf(bytes);
  std::vector<IniLine> lines = SplitLines(bytes);
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::wstring name, value;
    LineKind kind = ParseLine(lines[i].text, i == 0, encoding, name, value);
    if (kind == LineKind::kSection) {
      if (inSection) break;  // only the first matching section counts
      inSection = SameName(name, sec);
    } else if (kind == LineKind::kKey && inSection && SameName(name, k)) {
      return value;
    }
  }
  return L"";
}

bool CFileOperation::SetIniFileValue(const std::wstring& file, const std::wstring& section,
                                     const std::wstring& key, const std::wstring& value) {
  const std::wstring sec = TrimW(section), k = TrimW(key);
  // A name or value that would split into further lines or sections is
  // refused rather than written.
  if (sec.empty() || k.empty() || HasLineBreak(sec) || HasLineBreak(k) || HasLineBreak(value) ||
      sec.find(L']') != std::wstring::npos || k.find(L'=') != std::wstring::npos || k[0] == L'[' ||
      k[0] == L';')
    return false;

  // Held until the function returns, across reading, editing and Commit. If it were released in
  // between, two callers could start from the same bytes and the later write would drop the
  // earlier change.
  ostrel_platform::MutexLock guard(IniLock());
  std::string target = ToNativePath(file);
  // Read as binary so that "\r\n" endings are seen and written back unchanged.
  const std::string bytes = ReadFile(file, true);
  const IniEncoding encoding = EncodingOf(bytes);
  std::vector<IniLine> lines = SplitLines(bytes);
  std::string eolStyle = "\r\n";
  // New lines follow the ending of the first line; an empty file, or one whose only line has no
  // ending, gets "\r\n".
  if (!lines.empty() && lines[0].eol == "\n") eolStyle = "\n";
  const std::string keyLine = EncodeIni(k + L"=" + value, encoding);

  long sectionAt = -1, lastInSection = -1, keyAt = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::wstring name, v;
    LineKind kind = ParseLine(lines[i].text, i == 0, encoding, name, v);
    if (kind == LineKind::kSection) {
      // The next header of any name ends the search, so a later section with the same name is left
      // alone, matching what GetIniFileValue reads.
      if (sectionAt >= 0) break;
      if (SameName(name, sec)) sectionAt = lastInSection = static_cast<long>(i);
    } else if (sectionAt >= 0) {
      if (kind == LineKind::kKey && SameName(name, k)) {
        keyAt = static_cast<long>(i);
        break;
      }
      if (kind != LineKind::kBlank) lastInSection = static_cast<long>(i);
    }
  }

  if (keyAt >= 0) {
    // Only the text is replaced; the line keeps its own ending. Later duplicates of the key stay,
    // but reads stop at this one.
    lines[static_cast<size_t>(keyAt)].text = keyLine;
  } else if (sectionAt >= 0) {
    size_t at = static_cast<size_t>(lastInSection);
    // A last line without an ending needs one first, or the new key would run on in the same line.
    if (lines[at].eol.empty()) lines[at].eol = eolStyle;
    lines.insert(lines.begin() + static_cast<long>(at) + 1, IniLine{keyLine, eolStyle});
  } else {
    // The same care for a file that does not end in a line break, before the new section and its
    // key are appended.
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = eolStyle;
    lines.push_back(IniLine{EncodeIni(L"[" + sec + L"]", encoding), eolStyle});
    lines.push_back(IniLine{keyLine, eolStyle});
  }

  std::string out;
  for (const IniLine& l : lines) out += l.text + l.eol;
  if (!ostrel_common::MakeParent(target)) return false;
  ostrel_common::AtomicFile f(target);
  return f.Write(out.data(), out.size()) && f.Commit();
}
