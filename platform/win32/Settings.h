// Process-wide keyed settings shared by every platform layer. It lives in the
// lowest layer so that the HTTP layers below the framework can read their
// time-outs; the framework's CConfig loads the host's settings file into it.
// Thread-safe; values are read at each use.
#pragma once

#include <map>
#include <string>

namespace ostrel_platform {

std::wstring GetSetting(const std::wstring& key, const std::wstring& fallback = L"");
long long GetSettingInt(const std::wstring& key, long long fallback);
// GetSettingInt held to low..high (a cap or a wait that a setting must not
// make unbounded or negative).
long long GetSettingInRange(const std::wstring& key, long long fallback, long long low,
                            long long high);
void SetSetting(const std::wstring& key, const std::wstring& value);
void RemoveSetting(const std::wstring& key);
std::map<std::wstring, std::wstring> AllSettings();

}  // namespace ostrel_platform
