#include "win32/Settings.h"

#include <cwchar>
#include <mutex>

namespace ostrel_platform {
namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::map<std::wstring, std::wstring>& Store() {
  static std::map<std::wstring, std::wstring> s;
  return s;
}

}  // namespace

std::wstring GetSetting(const std::wstring& key, const std::wstring& fallback) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Store().find(key);
  return it == Store().end() ? fallback : it->second;
}

long long GetSettingInt(const std::wstring& key, long long fallback) {
  std::wstring v = GetSetting(key);
  if (v.empty()) return fallback;
  wchar_t* end = nullptr;
  long long n = std::wcstoll(v.c_str(), &end, 10);
  return (end && *end == L'\0') ? n : fallback;
}

void SetSetting(const std::wstring& key, const std::wstring& value) {
  std::lock_guard<std::mutex> g(Lock());
  Store()[key] = value;
}

void RemoveSetting(const std::wstring& key) {
  std::lock_guard<std::mutex> g(Lock());
  Store().erase(key);
}

std::map<std::wstring, std::wstring> AllSettings() {
  std::lock_guard<std::mutex> g(Lock());
  return Store();
}

}  // namespace ostrel_platform
