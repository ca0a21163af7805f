#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/CFileOperation.h"
#include "framework/CConfig.h"
#include "framework/ReadWriteConfig.h"
#include "framework/UACManager.h"
#include "support/TempDir.h"
#include "win32/Settings.h"

namespace {

using ostrel_test::TempDir;

TEST(CConfigTest, LoadSetsMembersByNameAndSettingsIntoTheStore) {
  TempDir dir;
  ASSERT_TRUE(dir.write("host.ini",
                        "\xEF\xBB\xBF; host settings\n"
                        "[Config]\r\n"
                        "language = zh\r\n"
                        "CHANNELID=ch-77\n"
                        "projectId=p1\n"
                        "clientExePath=/opt/client/client.exe\n"
                        "cacheDir=/c/\ndataDir=/d/\nwhiteListDir=/w/\nappIconRootDir=/a/\n"
                        "toolIconDir=/t/\niconDir=/i/\nphoneImageDir=/ph/\n"
                        "mainIniPath=/m.ini\ndeviceIniPath=/dev.ini\ntoolsIniPath=/tools.ini\n"
                        "distributorIniPath=/dist.ini\ntoolsCachePath=/tc.xml\n"
                        "unknownKey=ignored\n"
                        "not a line\n"
                        "[Settings]\n"
                        "Test.Config.Host = h\xE4\xB8\xAD.invalid\n"
                        "Test.Config.Empty=\n"));
  CConfig c;
  c.iconDir = L"kept-if-absent";
  ASSERT_TRUE(c.Load(dir.file(L"host.ini")));
  const std::pair<std::wstring CConfig::*, std::wstring> wide[] = {
      {&CConfig::language, L"zh"},          {&CConfig::projectId, L"p1"},
      {&CConfig::clientExePath, L"/opt/client/client.exe"},
      {&CConfig::cacheDir, L"/c/"},         {&CConfig::dataDir, L"/d/"},
      {&CConfig::whiteListDir, L"/w/"},     {&CConfig::appIconRootDir, L"/a/"},
      {&CConfig::toolIconDir, L"/t/"},      {&CConfig::iconDir, L"/i/"},
      {&CConfig::phoneImageDir, L"/ph/"},   {&CConfig::mainIniPath, L"/m.ini"},
      {&CConfig::deviceIniPath, L"/dev.ini"}, {&CConfig::toolsIniPath, L"/tools.ini"},
      {&CConfig::distributorIniPath, L"/dist.ini"}, {&CConfig::toolsCachePath, L"/tc.xml"},
  };
  for (const auto& [member, expected] : wide) EXPECT_EQ(c.*member, expected);
  EXPECT_EQ(c.channelId, "ch-77");
  EXPECT_EQ(ostrel_platform::GetSetting(L"Test.Config.Host"), L"h\u4E2D.invalid");
  EXPECT_EQ(ostrel_platform::GetSetting(L"Test.Config.Empty", L"x"), L"");
  ostrel_platform::RemoveSetting(L"Test.Config.Host");
  ostrel_platform::RemoveSetting(L"Test.Config.Empty");

  CConfig untouched;
  untouched.language = L"en";
  EXPECT_FALSE(untouched.Load(dir.file(L"missing.ini")));
  EXPECT_EQ(untouched.language, L"en");
}

TEST(ReadWriteConfigTest, RoundTripAcrossANewInstance) {
  TempDir dir;
  const std::wstring path = dir.file(L"store.ini");
  const std::wstring awkward = L" a=b\\c\r\nnext [x]\t";
  {
    ReadWriteConfig rw;
    ASSERT_TRUE(rw.SetFilePath(path));
    int error = -1;
    ASSERT_TRUE(rw.WriteIni(1, {{45, L"1"}, {3, awkward}, {-2, L"\u4E2D"}}, error));
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(rw.WriteIni(2, {{45, L"other store"}}, error));
  }
  ReadWriteConfig rw;
  ASSERT_TRUE(rw.SetFilePath(path));
  EXPECT_EQ(rw.ReadIni(1, 45), L"1");
  EXPECT_EQ(rw.ReadIni(1, 3), awkward);
  EXPECT_EQ(rw.ReadIni(1, -2), L"\u4E2D");
  EXPECT_EQ(rw.ReadIni(2, 45), L"other store");
  EXPECT_EQ(rw.ReadIni(1, 99), L"");

  // Read the whole store, change one entry, write it back: the rest stays.
  std::map<int, std::wstring> values;
  rw.ReadIni(1, values);
  ASSERT_EQ(values.size(), 3u);
  values[45] = L"0";
  int error = -1;
  ASSERT_TRUE(rw.WriteIni(1, values, error));
  ReadWriteConfig again;
  ASSERT_TRUE(again.SetFilePath(path));
  EXPECT_EQ(again.ReadIni(1, 45), L"0");
  EXPECT_EQ(again.ReadIni(1, 3), awkward);
  EXPECT_EQ(again.ReadIni(2, 45), L"other store");
}

TEST(ReadWriteConfigTest, FailedWriteReportsAndChangesNothing) {
  TempDir dir;
  ASSERT_TRUE(dir.write("file", "x"));
  ReadWriteConfig rw;
  ASSERT_TRUE(rw.SetFilePath(dir.file(L"file/store.ini")));  // parent is a file
  int error = 0;
  EXPECT_FALSE(rw.WriteIni(1, {{45, L"0"}}, error));
  EXPECT_NE(error, 0);
  EXPECT_EQ(rw.ReadIni(1, 45), L"");
}

TEST(ReadWriteConfigTest, MalformedFileCountsAsEmptyWithoutCrash) {
  TempDir dir;
  ASSERT_TRUE(dir.write("bad.ini", std::string("[1]\n45\n=x\n[\nabc=1\n[99999999999]\n1=2\n\xFF\xFE", 38)));
  ReadWriteConfig rw;
  ASSERT_TRUE(rw.SetFilePath(dir.file(L"bad.ini")));
  EXPECT_EQ(rw.ReadIni(1, 45), L"");
  EXPECT_EQ(rw.ReadIni(1, 1), L"");
}

TEST(UACManagerTest, CreatesNestedFoldersAndWritesIniValues) {
  TempDir dir;
  UACManager uac;
  unsigned long error = 99;
  EXPECT_TRUE(uac.CreateDirectoryW(dir.path() + L"a\\b/c", &error));
  EXPECT_EQ(error, 0u);
  EXPECT_TRUE(CFileOperation::IsDirExist(dir.path() + L"a/b/c"));
  EXPECT_TRUE(uac.CreateDirectoryW(dir.path() + L"a", nullptr));  // exists already

  ASSERT_TRUE(dir.write("plain", "x"));
  EXPECT_FALSE(uac.CreateDirectoryW(dir.path() + L"plain/sub", &error));
  EXPECT_NE(error, 0u);

  const std::wstring ini = dir.file(L"dist.ini");
  EXPECT_TRUE(uac.WriteIniFile(ini, L"DistributorMac", L"IsMac", L"1", false));
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"DistributorMac", L"IsMac"), L"1");
}

}  // namespace
