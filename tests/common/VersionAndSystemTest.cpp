/*
 * Checks version parsing and comparison, the file version lookup, the form of the MAC address and
 * the desktop queries that answer from settings. Settings are changed through ScopedSetting and
 * last only to the end of their scope.
 */
#include <gtest/gtest.h>

#include "common/CSystemInfo.h"
#include "common/CVersion.h"
#include "desktop/iTunesCheckHelper.h"
#include "support/ScopedSetting.h"
#include "support/TempDir.h"

using ostrel_test::ScopedSetting;

namespace {

TEST(Version, ComparedNumberByNumber) {
  // Missing parts count as zero and letters after a number are ignored. "7.1.2" is below "7.10"
  // because 1 < 10 decides in the second part. 99999999999 does not fit in 32 bits.
  struct { const char *a, *b; int sign; } cases[] = {
      {"7.0", "7.0.0", 0}, {"10.0", "9.9", 1}, {"7.1.2", "7.10", -1},
      {"12.1.0.400", "12.1", 1}, {"", "0", 0}, {"8.0b", "8.0", 0}, {"99999999999", "1", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CVersion(std::string(c.a)).CompareTo(CVersion(std::string(c.b))), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(CVersion(std::string(c.b)).CompareTo(CVersion(std::string(c.a))), -c.sign) << c.b << " vs " << c.a;
  }
  EXPECT_EQ(CVersion(std::wstring(L"12.1.3")).ToStringW(), L"12.1.3");
}

TEST(Version, FileVersionFromSideFileElseSetting) {
  ostrel_test::TempDir dir;
  ASSERT_TRUE(dir.write("client.exe", "binary"));
  {
    ScopedSetting v(L"Client.Version", L"3.2.1");
    // Three parts in the setting come back as four, filled up with 0.
    EXPECT_EQ(CVersion::GetFileVersion(dir.file(L"client.exe")).ToStringW(), L"3.2.1.0");
  }
  // The setting ended with the block above, so the default is returned.
  EXPECT_EQ(CVersion::GetFileVersion(dir.file(L"client.exe")).ToStringW(), L"1.0.0.0");
  ASSERT_TRUE(dir.write("client.exe.version", "5.6.7.8\n"));
  EXPECT_EQ(CVersion::GetFileVersion(dir.file(L"client.exe")).ToStringW(), L"5.6.7.8");
}

TEST(SystemInfo, MacFormAndOverride) {
  std::string mac = CSystemInfo::GetMac();
  if (!mac.empty()) {
    ASSERT_EQ(mac.size(), 17u);
    for (size_t i = 0; i < mac.size(); ++i) {
      // Six pairs and five dashes make 17 characters; the dashes sit at 2, 5, 8, 11 and 14.
      if (i % 3 == 2)
        EXPECT_EQ(mac[i], '-');
      else
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(mac[i])) || (mac[i] >= 'A' && mac[i] <= 'F')) << mac;
    }
  }
  ScopedSetting forced(L"System.MacAddress", L"00-1A-2B-3C-4D-5E");
  EXPECT_EQ(CSystemInfo::GetMac(), "00-1A-2B-3C-4D-5E");
}

TEST(Desktop, MediaManagerAnswersFromSettings) {
  // Asked before the settings exist, to fix the answers for a machine without them.
  EXPECT_EQ(iTunesCheckHelper::GetItunesVersion(), L"");
  EXPECT_FALSE(iTunesCheckHelper::CheckInstallSimpleItunes());
  ScopedSetting v(L"Desktop.ItunesVersion", L"12.5.1.21");
  ScopedSetting s(L"Desktop.ItunesSimple", L"True");
  EXPECT_EQ(iTunesCheckHelper::GetItunesVersion(), L"12.5.1.21");
  EXPECT_TRUE(iTunesCheckHelper::CheckInstallSimpleItunes());
}

}  // namespace
