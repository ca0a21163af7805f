// Sets a process setting for one test and puts the old state back.
#pragma once

#include <optional>
#include <string>

#include "win32/Settings.h"

namespace ostrel_common_test {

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

}  // namespace ostrel_common_test
