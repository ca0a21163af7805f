// Arbitrary bytes as the host's settings file. The same bytes with a
// byte-order mark in front, and with every line ending turned into CR LF,
// must load to the same configuration. The keyed store and the
// configuration are put back after each load, so runs do not pile up keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "framework/CConfig.h"
#include "support/TempDir.h"
#include "win32/Settings.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// One folder per process, removed at exit; a memory file system when the
// caller has not picked a folder.
const ostrel_test::TempDir& Dir() {
  static const ostrel_test::TempDir dir = [] {
    std::error_code ec;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec))
      setenv("TMPDIR", "/dev/shm", 0);
    return ostrel_test::TempDir();
  }();
  return dir;
}

using Store = std::map<std::wstring, std::wstring>;

struct Loaded {
  bool ok = false;
  Store settings;
  CConfig config;
};

bool SameConfig(const CConfig& a, const CConfig& b) {
  auto tie = [](const CConfig& c) {
    return std::tie(c.language, c.channelId, c.projectId, c.clientExePath, c.cacheDir, c.dataDir,
                    c.whiteListDir, c.appIconRootDir, c.toolIconDir, c.iconDir, c.phoneImageDir,
                    c.mainIniPath, c.deviceIniPath, c.toolsIniPath, c.distributorIniPath,
                    c.toolsCachePath);
  };
  return tie(a) == tie(b);
}

void RestoreStore(const Store& want) {
  for (const auto& [key, value] : ostrel_platform::AllSettings())
    if (!want.count(key)) ostrel_platform::RemoveSetting(key);
  for (const auto& [key, value] : want) ostrel_platform::SetSetting(key, value);
}

Loaded LoadBytes(const std::string& bytes) {
  static const Store baseStore = ostrel_platform::AllSettings();
  static const CConfig baseConfig = *CConfig::GetInstance();
  Loaded out;
  if (!Dir().write("settings.ini", bytes)) return out;
  out.ok = CConfig::GetInstance()->Load(Dir().file(std::wstring(L"settings.ini")));
  out.settings = ostrel_platform::AllSettings();
  out.config = *CConfig::GetInstance();
  RestoreStore(baseStore);
  *CConfig::GetInstance() = baseConfig;
  return out;
}

void RequireSame(const Loaded& a, const Loaded& b) {
  Require(a.ok == b.ok);
  Require(a.settings == b.settings);
  Require(SameConfig(a.config, b.config));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Loaded plain = LoadBytes(bytes);
  // Anything up to the size cap is read; bad lines are skipped, not fatal.
  Require(plain.ok);

  if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) RequireSame(plain, LoadBytes("\xEF\xBB\xBF" + bytes));

  std::string crlf;
  for (char c : bytes) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (crlf != bytes) RequireSame(plain, LoadBytes(crlf));
  return 0;
}
