/*
 * Checks the host's configuration object, the numbered ini store and the UAC helper against real
 * files. File tests work in a temporary folder: they write exact bytes or let the class write
 * them, then compare the decoded values. Loading a CConfig fills its own members from [Config],
 * but puts the [Settings] entries into a store shared by the process, so tests that add such
 * entries remove them again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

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
  // One file covers many parsing cases: a byte-order mark before a comment, mixed line endings,
  // spaces around the equals sign, a key in another letter case (CHANNELID sets channelId), an
  // unknown key and a line with no equals sign. The last two must be passed over without failing
  // the load.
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
  // The file does name iconDir, so this earlier value has to give way to /i/.
  c.iconDir = L"kept-if-absent";
  ASSERT_TRUE(c.Load(dir.file(L"host.ini")));
  // Pointers to members let one loop check all the wide texts; channelId is compared separately
  // because it reads as a narrow string.
  const std::pair<ConfigText CConfig::*, std::wstring> wide[] = {
      {&CConfig::language, L"zh"},          {&CConfig::projectId, L"p1"},
      {&CConfig::clientExePath, L"/opt/client/client.exe"},
      {&CConfig::cacheDir, L"/c/"},         {&CConfig::dataDir, L"/d/"},
      {&CConfig::whiteListDir, L"/w/"},     {&CConfig::appIconRootDir, L"/a/"},
      {&CConfig::toolIconDir, L"/t/"},      {&CConfig::iconDir, L"/i/"},
      {&CConfig::phoneImageDir, L"/ph/"},   {&CConfig::mainIniPath, L"/m.ini"},
      {&CConfig::deviceIniPath, L"/dev.ini"}, {&CConfig::toolsIniPath, L"/tools.ini"},
      {&CConfig::distributorIniPath, L"/dist.ini"}, {&CConfig::toolsCachePath, L"/tc.xml"},
  };
  for (const auto& [member, expected] : wide) EXPECT_EQ((c.*member).Get(), expected);
  EXPECT_EQ(c.channelId.Get(), "ch-77");
  // The three bytes E4 B8 AD in the file are UTF-8 for U+4E2D, so this also shows that settings
  // values are decoded.
  EXPECT_EQ(ostrel_platform::GetSetting(L"Test.Config.Host"), L"h\u4E2D.invalid");
  // A key with nothing after the equals sign counts as set to empty; if it were missing, the
  // fallback x would come back.
  EXPECT_EQ(ostrel_platform::GetSetting(L"Test.Config.Empty", L"x"), L"");
  ostrel_platform::RemoveSetting(L"Test.Config.Host");
  ostrel_platform::RemoveSetting(L"Test.Config.Empty");

  CConfig untouched;
  untouched.language = L"en";
  // A load that can't read its file returns false and leaves the members as they were.
  EXPECT_FALSE(untouched.Load(dir.file(L"missing.ini")));
  EXPECT_EQ(untouched.language.Get(), L"en");
}

// Folder members end with a separator after Load and after every
// assignment; path and text members are kept as given.
TEST(CConfigTest, FolderMembersGetATrailingSeparator) {
  // A separator is added only when the text ends in neither kind, and the added one is a forward
  // slash, so C:\x\y becomes C:\x\y/. Empty text stays empty, since a lone slash would name the
  // root folder.
  struct Case {
    const char* in;
    std::wstring out;
  } cases[] = {
      {"/x/y", L"/x/y/"}, {"/x/y/", L"/x/y/"}, {"C:\\x\\y\\", L"C:\\x\\y\\"},
      {"C:\\x\\y", L"C:\\x\\y/"}, {"", L""}, {"rel", L"rel/"},
  };
  ConfigText CConfig::* const folders[] = {
      &CConfig::cacheDir,    &CConfig::dataDir, &CConfig::whiteListDir, &CConfig::appIconRootDir,
      &CConfig::toolIconDir, &CConfig::iconDir, &CConfig::phoneImageDir,
  };
  // Every folder key gets the same input in a round, so this list need not stand in the same order
  // as the members above.
  const char* const folderKeys[] = {"cacheDir",    "dataDir", "whiteListDir", "appIconRootDir",
                                    "toolIconDir", "iconDir", "phoneImageDir"};
  TempDir dir;
  for (const Case& c : cases) {
    std::string ini = "[Config]\nclientExePath=/opt/c\nmainIniPath=/m\ntoolsCachePath=/tc\n";
    for (const char* key : folderKeys) ini += std::string(key) + "=" + c.in + "\n";
    ASSERT_TRUE(dir.write("host.ini", ini));
    CConfig loaded;
    ASSERT_TRUE(loaded.Load(dir.file(L"host.ini")));
    CConfig assigned;
    // Widens character by character, which is right only because the inputs are plain ASCII.
    const std::wstring wide(c.in, c.in + std::char_traits<char>::length(c.in));
    for (auto member : folders) {
      EXPECT_EQ((loaded.*member).Get(), c.out) << c.in;
      assigned.*member = wide;
      EXPECT_EQ((assigned.*member).Get(), c.out) << c.in;
      // Assignment takes over the text but not the source's kind: /m from a plain path member
      // becomes /m/ in a folder member.
      assigned.*member = loaded.mainIniPath;  // from another member
      EXPECT_EQ((assigned.*member).Get(), L"/m/");
    }
  }
  CConfig c;
  c.clientExePath = L"/opt/c";
  c.mainIniPath = L"/m";
  c.toolsCachePath = L"/tc";
  c.language = L"zh";
  EXPECT_EQ(c.clientExePath.Get(), L"/opt/c");
  EXPECT_EQ(c.mainIniPath.Get(), L"/m");
  EXPECT_EQ(c.toolsCachePath.Get(), L"/tc");
  EXPECT_EQ(c.language.Get(), L"zh");
}

// Reads as the string type where a caller takes one.
TEST(CConfigTest, TextMembersReadAsStrings) {
  CConfig c;
  c.cacheDir = L"/tmp/x";
  c.language = std::wstring(L"en");
  c.channelId = "ch";
  const std::wstring s = c.cacheDir;
  auto takesRef = [](const std::wstring& w) { return w.size(); };
  EXPECT_EQ(s, L"/tmp/x/");
  EXPECT_EQ(takesRef(c.language), 2u);
  EXPECT_EQ(c.cacheDir + L"a.png", L"/tmp/x/a.png");
  EXPECT_EQ(std::string(c.channelId), "ch");
  // The copy holds its own text, so the change to c on the next line must not show in it.
  CConfig copy = c;
  c.language = L"zh";
  EXPECT_EQ(copy.language.Get(), L"en");
  copy.cacheDir = L"";
  EXPECT_TRUE(copy.cacheDir.empty());
}

// The host changes the language while workers read it: clean under TSan,
// and a reader only ever sees a whole value.
TEST(CConfigTest, ReadsAndWritesFromManyThreads) {
  CConfig c;
  c.language = L"en";
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::wstring lang = c.language;
        const std::wstring folder = c.cacheDir;
        // The writer uses just these two texts, of different lengths, so a value mixed from both
        // would match neither.
        if (lang != L"en" && lang != L"zh-long-language-text") ++torn;
        // Empty is allowed because the folder may not have been assigned yet. Any other value must
        // already end in a slash: the text and its added separator have to appear in one step.
        if (!folder.empty() && folder.back() != L'/') ++torn;
      }
    });
  for (int i = 0; i < 2000; ++i) {
    c.language = (i % 2) ? L"en" : L"zh-long-language-text";
    c.cacheDir = (i % 2) ? L"/a/b" : L"/a/very/long/folder/name";
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
}

// ";" is the one comment mark, as in the profile files: a "#" line is an
// ordinary line.
TEST(CConfigTest, OnlySemicolonStartsAComment) {
  TempDir dir;
  ASSERT_TRUE(dir.write("host.ini", "[Settings]\n; Test.Config.A=1\n#Test.Config.B=2\n"));
  CConfig c;
  ASSERT_TRUE(c.Load(dir.file(L"host.ini")));
  EXPECT_EQ(ostrel_platform::GetSetting(L"Test.Config.A", L"none"), L"none");
  // The mark stays part of the key, so the entry is found only under the name that includes it.
  EXPECT_EQ(ostrel_platform::GetSetting(L"#Test.Config.B", L"none"), L"2");
  ostrel_platform::RemoveSetting(L"#Test.Config.B");
}

TEST(ReadWriteConfigTest, RoundTripAcrossANewInstance) {
  TempDir dir;
  const std::wstring path = dir.file(L"store.ini");
  // Holds characters that mean something to an ini file, such as the equals sign, line breaks and
  // brackets, and white space at both ends. It must come back unchanged, so it can't be stored as
  // it stands.
  const std::wstring awkward = L" a=b\\c\r\nnext [x]\t";
  {
    // The block ends the first object before the next one is made, so the later reads rely on what
    // reached the file.
    ReadWriteConfig rw;
    ASSERT_TRUE(rw.SetFilePath(path));
    int error = -1;
    // Entry numbers may be negative. The error starts at -1 so that the 0 checked below must have
    // been set by a successful write.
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
  // A missing entry reads as empty text, so this call can't tell it from an entry stored empty.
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

// The settings file and the keyed store are read as UTF-8 when valid UTF-8
// throughout, else in the "ANSI" code page; the store writes back in the
// encoding it read.
TEST(ReadWriteConfigTest, FileEncodingIsKept) {
  // The same two characters are E4 B8 AD E6 96 87 in UTF-8 and D6 D0 CE C4 in code page 936. D6
  // opens a two-byte UTF-8 sequence that D0 can't continue, so the second file isn't valid UTF-8
  // and is read in the code page. In the third the byte-order mark doesn't change that decision,
  // and it is gone after the write.
  struct Case {
    const char* what;
    std::string file;     // store 1, entry 2 = U+4E2D U+6587
    std::string written;  // the file after setting entry 3 to U+4E2D
  } cases[] = {
      {"UTF-8", "[1]\n2=\xE4\xB8\xAD\xE6\x96\x87\n",
       "[1]\n2=\xE4\xB8\xAD\xE6\x96\x87\n3=\xE4\xB8\xAD\n"},
      {"code page 936", "[1]\n2=\xD6\xD0\xCE\xC4\n", "[1]\n2=\xD6\xD0\xCE\xC4\n3=\xD6\xD0\n"},
      {"code page 936 with a byte-order mark", "\xEF\xBB\xBF[1]\n2=\xD6\xD0\xCE\xC4\n",
       "[1]\n2=\xD6\xD0\xCE\xC4\n3=\xD6\xD0\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_TRUE(dir.write("store.ini", c.file));
    ReadWriteConfig rw;
    ASSERT_TRUE(rw.SetFilePath(dir.file(L"store.ini")));
    EXPECT_EQ(rw.ReadIni(1, 2), L"\u4E2D\u6587") << c.what;
    int error = -1;
    // The map holds only entry 3, yet the expected file keeps entry 2: a write merges into the
    // store and doesn't replace it.
    ASSERT_TRUE(rw.WriteIni(1, {{3, L"\u4E2D"}}, error)) << c.what;
    EXPECT_EQ(dir.read("store.ini"), c.written) << c.what;

    // Takes the raw bytes after 2= to the end of the line, so the settings file tests the same
    // encoding; the mark from the third case is left behind.
    ASSERT_TRUE(dir.write("host.ini", "[Config]\nlanguage=" + c.file.substr(c.file.find("2=") + 2)));
    CConfig config;
    ASSERT_TRUE(config.Load(dir.file(L"host.ini"))) << c.what;
    EXPECT_EQ(config.language.Get(), L"\u4E2D\u6587") << c.what;
  }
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
  // Each line is broken in its own way: no equals sign, no key, an unclosed section, a key that
  // isn't a number, a section number too large for 32 bits, and bytes that aren't UTF-8. The entry
  // 1=2 follows the oversized section, so it must not turn up in store 1.
  ASSERT_TRUE(dir.write("bad.ini", std::string("[1]\n45\n=x\n[\nabc=1\n[99999999999]\n1=2\n\xFF\xFE", 38)));
  ReadWriteConfig rw;
  ASSERT_TRUE(rw.SetFilePath(dir.file(L"bad.ini")));
  EXPECT_EQ(rw.ReadIni(1, 45), L"");
  EXPECT_EQ(rw.ReadIni(1, 1), L"");
}

TEST(UACManagerTest, CreatesNestedFoldersAndWritesIniValues) {
  TempDir dir;
  UACManager uac;
  // Starts at 99 to show that success writes 0 into it.
  unsigned long error = 99;
  // Both kinds of slash separate folders here, and the missing parents a and a/b are made on the
  // way.
  EXPECT_TRUE(uac.CreateDirectoryW(dir.path() + L"a\\b/c", &error));
  EXPECT_EQ(error, 0u);
  EXPECT_TRUE(CFileOperation::IsDirExist(dir.path() + L"a/b/c"));
  // A folder that is already there counts as success, and the error pointer may be null.
  EXPECT_TRUE(uac.CreateDirectoryW(dir.path() + L"a", nullptr));  // exists already

  ASSERT_TRUE(dir.write("plain", "x"));
  EXPECT_FALSE(uac.CreateDirectoryW(dir.path() + L"plain/sub", &error));
  EXPECT_NE(error, 0u);

  const std::wstring ini = dir.file(L"dist.ini");
  EXPECT_TRUE(uac.WriteIniFile(ini, L"DistributorMac", L"IsMac", L"1", false));
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"DistributorMac", L"IsMac"), L"1");
}

}  // namespace
