/*
 * Keeps a two-level map of text values in memory and, when a path is set, in an INI file.
 * SetFilePath parses into a local map before taking the lock, then replaces path, encoding and map
 * together; a failed read leaves all three as they were. WriteIni edits a copy and has Save write
 * it out before the copy replaces the map, so a failed write leaves the map unchanged.
 */
#include "framework/ReadWriteConfig.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <vector>

#include "common/CFileOperation.h"
#include "framework/IniText.h"

namespace {

constexpr long long kMaxStoreFileBytes = 16ll << 20;

// A whole decimal int, or false.
bool ParseInt(const std::wstring& s, int& out) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  long long v = std::wcstoll(s.c_str(), &end, 10);
  // wcstoll reports overflow only through errno, and *end rejects trailing text such as "12x".
  // 2147483648 fits a long long, hence the separate int range check.
  if (errno != 0 || !end || *end != L'\0' || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

ReadWriteConfig* ReadWriteConfig::GetInstance() {
  static ReadWriteConfig* config = new ReadWriteConfig;  // never destroyed
  return config;
}

bool ReadWriteConfig::SetFilePath(const std::wstring& path) {
  using ostrel_framework::IniText;
  std::vector<ostrel_framework::IniSection> sections;  // none for a new file
  IniText::Encoding encoding = IniText::Encoding::kUtf8;  // a new file's
  if (!path.empty() && IniText::ReadFile(path, kMaxStoreFileBytes, sections, &encoding) ==
                           IniText::FileResult::kFailed)
    return false;
  std::map<int, std::map<int, std::wstring>> data;
  for (const auto& section : sections) {
    int store;
    if (!ParseInt(section.name, store)) continue;
    for (const auto& [key, value] : section.entries) {
      int entry;
      // Keys count as numbers: "7" and "07" both set entry 7, and the later one wins.
      if (ParseInt(key, entry)) data[store][entry] = IniText::Unescape(value);
    }
  }
  ostrel_platform::MutexLock g(mutex_);
  path_ = path;
  ansiFile_ = encoding == IniText::Encoding::kAnsi;
  // An empty path keeps the values already in memory; WriteIni then skips Save.
  if (!path.empty()) data_ = std::move(data);
  return true;
}

std::wstring ReadWriteConfig::ReadIni(int store, int entry) {
  ostrel_platform::MutexLock g(mutex_);
  auto s = data_.find(store);
  if (s == data_.end()) return std::wstring();
  auto e = s->second.find(entry);
  return e == s->second.end() ? std::wstring() : e->second;
}

void ReadWriteConfig::ReadIni(int store, std::map<int, std::wstring>& values) {
  ostrel_platform::MutexLock g(mutex_);
  auto s = data_.find(store);
  if (s == data_.end()) return;
  for (const auto& [entry, value] : s->second) values[entry] = value;
}

bool ReadWriteConfig::WriteIni(int store, const std::map<int, std::wstring>& values,
                               int& error) {
  // Held through the file write, so two writers cannot start from the same old map and lose one's
  // entries.
  ostrel_platform::MutexLock g(mutex_);
  auto next = data_;
  for (const auto& [entry, value] : values) next[store][entry] = value;
  if (!path_.empty() && !Save(next, error)) return false;
  data_ = std::move(next);
  error = 0;
  return true;
}

bool ReadWriteConfig::Save(const std::map<int, std::map<int, std::wstring>>& data, int& error) {
  using ostrel_framework::IniText;
  std::wstring text;
  for (const auto& [store, entries] : data) {
    text += L"[" + std::to_wstring(store) + L"]\n";
    for (const auto& [entry, value] : entries)
      text += std::to_wstring(entry) + L"=" + IniText::Escape(value) + L"\n";
  }
  // Cleared so that a stale errno is not reported; EIO stands in when the write fails without
  // setting one, so error is nonzero on every failure.
  errno = 0;
  const auto encoding = ansiFile_ ? IniText::Encoding::kAnsi : IniText::Encoding::kUtf8;
  if (!CFileOperation::WriteBinFile(path_, IniText::Encode(text, encoding))) {
    error = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}
