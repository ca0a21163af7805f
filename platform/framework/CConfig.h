// The host's configuration. The host sets the members in code or loads them
// from its settings file; workers read them at each use while the host may
// change them (the language above all), so every text member is a ConfigText:
// each read hands out a copy and each write replaces the value under the
// member's own lock.
#pragma once

#include <string>
#include <utility>

#include "win32/ThreadAnnotations.h"

// One text setting, safe to read and write from any thread. Reads as the
// string type (`std::wstring s = config->language;`, or where a
// `const std::wstring&` is taken) and is set from one. A folder member keeps
// a trailing separator: a non-empty value ending in neither "/" nor "\" gets
// "/" on every assignment (an empty value stays empty, since a lone
// separator would name the root folder).
template <typename Char>
class BasicConfigText {
 public:
  using String = std::basic_string<Char>;
  enum class Kind { kText, kFolder };

  explicit BasicConfigText(Kind kind = Kind::kText) : kind_(kind) {}
  BasicConfigText(const BasicConfigText& other) : kind_(other.kind_), value_(other.Get()) {}
  // Takes the other's value; this member keeps its own kind.
  BasicConfigText& operator=(const BasicConfigText& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }
  BasicConfigText& operator=(String value) {
    Set(std::move(value));
    return *this;
  }
  BasicConfigText& operator=(const Char* value) { return *this = String(value ? value : &kNul); }

  String Get() const {
    ostrel_platform::MutexLock g(mutex_);
    return value_;
  }
  operator String() const { return Get(); }  // NOLINT: reads as the string type
  bool empty() const { return Get().empty(); }

  friend bool operator==(const BasicConfigText& a, const String& b) { return a.Get() == b; }
  friend bool operator==(const BasicConfigText& a, const Char* b) { return a.Get() == b; }
  friend bool operator==(const BasicConfigText& a, const BasicConfigText& b) {
    return a.Get() == b.Get();
  }
  friend String operator+(const BasicConfigText& a, const String& b) { return a.Get() + b; }
  friend String operator+(const BasicConfigText& a, const Char* b) { return a.Get() + b; }
  friend String operator+(const String& a, const BasicConfigText& b) { return a + b.Get(); }
  friend String operator+(const Char* a, const BasicConfigText& b) { return a + b.Get(); }

 private:
  static constexpr Char kNul = Char();

  void Set(String value) {
    if (kind_ == Kind::kFolder && !value.empty() && value.back() != Char('/') &&
        value.back() != Char('\\'))
      value.push_back(Char('/'));
    ostrel_platform::MutexLock g(mutex_);
    value_ = std::move(value);
  }

  const Kind kind_;
  mutable ostrel_platform::Mutex mutex_;
  String value_ GUARDED_BY(mutex_);
};

using ConfigText = BasicConfigText<wchar_t>;
using NarrowConfigText = BasicConfigText<char>;

class CConfig {
 public:
  static CConfig* GetInstance();

  // Reads an INI file: UTF-8 (an optional byte-order mark is skipped), or the
  // "ANSI" code page when the file is not valid UTF-8 throughout. Keys of
  // section [Config] set the members of the same name (case-insensitive);
  // every key of section [Settings] is stored with ostrel_platform::SetSetting.
  // Members the file does not name keep their values. False when the file
  // cannot be read or is larger than 4 MiB (nothing is changed then);
  // malformed lines and unknown keys are skipped.
  bool Load(const std::wstring& path);

  ConfigText language;
  NarrowConfigText channelId;
  ConfigText projectId;
  ConfigText clientExePath;
  // Folders: each ends with a separator (see BasicConfigText).
  ConfigText cacheDir{ConfigText::Kind::kFolder};
  ConfigText dataDir{ConfigText::Kind::kFolder};
  ConfigText whiteListDir{ConfigText::Kind::kFolder};
  ConfigText appIconRootDir{ConfigText::Kind::kFolder};
  ConfigText toolIconDir{ConfigText::Kind::kFolder};
  ConfigText iconDir{ConfigText::Kind::kFolder};
  ConfigText phoneImageDir{ConfigText::Kind::kFolder};
  ConfigText mainIniPath;
  ConfigText deviceIniPath;
  ConfigText toolsIniPath;
  ConfigText distributorIniPath;
  ConfigText toolsCachePath;
};
