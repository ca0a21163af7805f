// Arbitrary bytes as the host's settings file. The same bytes with a
// byte-order mark in front, and with every line ending turned into CR LF,
// must load to the same configuration. The keyed store and the
// configuration are put back after each load, so runs do not pile up keys.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "FuzzSupport.h"
#include "framework/CConfig.h"
#include "support/ScopedSetting.h"
#include "win32/Settings.h"

namespace {

using ostrel_fuzz::Dir;
using ostrel_fuzz::Require;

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

Loaded LoadBytes(const std::string& bytes) {
  static const ostrel_test::SettingsSnapshot baseStore;
  static const CConfig baseConfig = *CConfig::GetInstance();
  Loaded out;
  if (!Dir().write("settings.ini", bytes)) return out;
  out.ok = CConfig::GetInstance()->Load(Dir().file(std::wstring(L"settings.ini")));
  out.settings = ostrel_platform::AllSettings();
  out.config = *CConfig::GetInstance();
  baseStore.Restore();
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
