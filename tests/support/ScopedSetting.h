// Settings changed for one test and put back afterwards. Not for use while
// other threads change settings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "win32/Settings.h"

namespace ostrel_test {

// Sets one setting and puts back its old state (the old value, or no entry
// at all) when it goes away.
class ScopedSetting {
 public:
  ScopedSetting(std::wstring key, const std::wstring& value) : key_(std::move(key)) {
    auto all = ostrel_platform::AllSettings();
    auto it = all.find(key_);
    if (it != all.end()) old_ = it->second;
    ostrel_platform::SetSetting(key_, value);
  }
  ~ScopedSetting() {
    if (old_)
      ostrel_platform::SetSetting(key_, *old_);
    else
      ostrel_platform::RemoveSetting(key_);
  }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  std::wstring key_;
  std::optional<std::wstring> old_;
};

// The whole store as it was at construction; Restore (and the destructor)
// puts it back, dropping keys added since.
class SettingsSnapshot {
 public:
  SettingsSnapshot() : saved_(ostrel_platform::AllSettings()) {}
  ~SettingsSnapshot() { Restore(); }
  SettingsSnapshot(const SettingsSnapshot&) = delete;
  SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;

  void Restore() const {
    for (const auto& [key, value] : ostrel_platform::AllSettings())
      if (!saved_.count(key)) ostrel_platform::RemoveSetting(key);
    for (const auto& [key, value] : saved_) ostrel_platform::SetSetting(key, value);
  }

 private:
  std::map<std::wstring, std::wstring> saved_;
};

}  // namespace ostrel_test
