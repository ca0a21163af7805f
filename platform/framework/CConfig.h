// The host's configuration. The host sets the members in code or loads them
// from its settings file before it starts the module; workers read them at
// each use, so they are not changed while workers run.
#pragma once

#include <string>

class CConfig {
 public:
  static CConfig* GetInstance();

  // Reads a UTF-8 INI file (an optional byte-order mark is skipped). Keys of
  // section [Config] set the members of the same name (case-insensitive);
  // every key of section [Settings] is stored with ostrel_platform::SetSetting.
  // Members the file does not name keep their values. False when the file
  // cannot be read or is larger than 4 MiB (nothing is changed then);
  // malformed lines and unknown keys are skipped.
  bool Load(const std::wstring& path);

  std::wstring language;
  std::string channelId;
  std::wstring projectId;
  std::wstring clientExePath;
  std::wstring cacheDir;
  std::wstring dataDir;
  std::wstring whiteListDir;
  std::wstring appIconRootDir;
  std::wstring toolIconDir;
  std::wstring iconDir;
  std::wstring phoneImageDir;
  std::wstring mainIniPath;
  std::wstring deviceIniPath;
  std::wstring toolsIniPath;
  std::wstring distributorIniPath;
  std::wstring toolsCachePath;
};
