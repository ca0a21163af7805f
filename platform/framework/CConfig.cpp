/*
 * Loads the host's settings file and routes its entries by section. [Config] entries reach the
 * members through a table of member pointers, and [Settings] entries go to the process-wide
 * settings. Entries are applied in file order, so the last of several equal keys wins.
 */
#include "framework/CConfig.h"

#include <vector>

#include "common/CCodeOperation.h"
#include "framework/IniText.h"
#include "win32/Settings.h"

namespace {

constexpr long long kMaxSettingsFileBytes = 4u << 20;

struct WideMember {
  const wchar_t* name;
  ConfigText CConfig::*member;
};

// A new wide member needs a row here to be loadable; channelId is narrow text and is handled in
// Load.
constexpr WideMember kWideMembers[] = {
    {L"language", &CConfig::language},
    {L"projectId", &CConfig::projectId},
    {L"clientExePath", &CConfig::clientExePath},
    {L"cacheDir", &CConfig::cacheDir},
    {L"dataDir", &CConfig::dataDir},
    {L"whiteListDir", &CConfig::whiteListDir},
    {L"appIconRootDir", &CConfig::appIconRootDir},
    {L"toolIconDir", &CConfig::toolIconDir},
    {L"iconDir", &CConfig::iconDir},
    {L"phoneImageDir", &CConfig::phoneImageDir},
    {L"mainIniPath", &CConfig::mainIniPath},
    {L"deviceIniPath", &CConfig::deviceIniPath},
    {L"toolsIniPath", &CConfig::toolsIniPath},
    {L"distributorIniPath", &CConfig::distributorIniPath},
    {L"toolsCachePath", &CConfig::toolsCachePath},
};

}  // namespace

CConfig* CConfig::GetInstance() {
  static CConfig* config = new CConfig;  // never destroyed, like the other singletons
  return config;
}

bool CConfig::Load(const std::wstring& path) {
  using ostrel_framework::IniText;
  std::vector<ostrel_framework::IniSection> sections;
  // Parsing fills a local list, so a failed read leaves the members as they were.
  if (IniText::ReadFile(path, kMaxSettingsFileBytes, sections) != IniText::FileResult::kRead)
    return false;
  for (const auto& section : sections) {
    if (IniText::SameName(section.name, L"Config")) {
      for (const auto& [key, value] : section.entries) {
        if (IniText::SameName(key, L"channelId")) {
          channelId = CCodeOperation::UnicodeToUTF_8(value);
          continue;
        }
        // The assignment goes through BasicConfigText, so a folder given as "D:/icons" is stored
        // as "D:/icons/".
        for (const auto& m : kWideMembers)
          if (IniText::SameName(key, m.name)) this->*m.member = value;
      }
    } else if (IniText::SameName(section.name, L"Settings")) {
      for (const auto& [key, value] : section.entries) ostrel_platform::SetSetting(key, value);
    }
  }
  return true;
}
