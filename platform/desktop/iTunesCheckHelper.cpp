/*
 * Answers both questions from settings read afresh on each call.
 */
#include "desktop/iTunesCheckHelper.h"

#include "common/CStrOperation.h"
#include "win32/Settings.h"

std::wstring iTunesCheckHelper::GetItunesVersion() {
  return CStrOperation::trimW(ostrel_platform::GetSetting(L"Desktop.ItunesVersion"));
}

bool iTunesCheckHelper::CheckInstallSimpleItunes() {
  // Trimmed and lowered before comparing, so " TRUE " matches while "yes" gives false.
  std::wstring v = CStrOperation::toLowerW(
      CStrOperation::trimW(ostrel_platform::GetSetting(L"Desktop.ItunesSimple")));
  return v == L"1" || v == L"true";
}
