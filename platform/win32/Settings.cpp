/*
 * Keeps the process's settings as text in one mutex-guarded map. Reads, writes and removals each
 * hold the lock for a single map operation and hand out copies, so no caller keeps a reference
 * into the map. The integer getters are built on the text getter and take no lock of their own.
 */
#include "win32/Settings.h"

#include <cwchar>

#include "win32/ThreadAnnotations.h"

namespace ostrel_platform {
namespace {

struct SettingsStore {
  Mutex mutex;
  std::map<std::wstring, std::wstring> values GUARDED_BY(mutex);
};

SettingsStore& Store() {
  static SettingsStore s;
  return s;
}

}  // namespace

std::wstring GetSetting(const std::wstring& key, const std::wstring& fallback) {
  SettingsStore& s = Store();
  MutexLock g(s.mutex);
  auto it = s.values.find(key);
  return it == s.values.end() ? fallback : it->second;
}

long long GetSettingInt(const std::wstring& key, long long fallback) {
  std::wstring v = GetSetting(key);
  if (v.empty()) return fallback;
  wchar_t* end = nullptr;
  long long n = std::wcstoll(v.c_str(), &end, 10);
  // The whole text must be a number: "30" gives 30, while "30s" stops at the "s" and gives the
  // fallback.
  return (end && *end == L'\0') ? n : fallback;
}

long long GetSettingInRange(const std::wstring& key, long long fallback, long long low,
                            long long high) {
  const long long n = GetSettingInt(key, fallback);
  // The fallback is clamped as well, so a default outside low..high does not come back as it is.
  return n < low ? low : n > high ? high : n;
}

void SetSetting(const std::wstring& key, const std::wstring& value) {
  SettingsStore& s = Store();
  MutexLock g(s.mutex);
  s.values[key] = value;
}

void RemoveSetting(const std::wstring& key) {
  SettingsStore& s = Store();
  MutexLock g(s.mutex);
  s.values.erase(key);
}

std::map<std::wstring, std::wstring> AllSettings() {
  SettingsStore& s = Store();
  MutexLock g(s.mutex);
  return s.values;
}

}  // namespace ostrel_platform
