/*
 * Exercises CFileOperation and VxZlib on real files in temporary folders, so the expectations are
 * about bytes and names on disk. The ini tests write a file, change it with SetIniFileValue and
 * compare the result byte for byte or through GetIniFileValue. The unzip tests build an archive
 * with WriteZip, unpack it and use ListAll to see what was created or left alone. They hold the
 * unpacker to one contract: a refused or failed call leaves the target as it was. Settings and the
 * placing hook outlive a single call, so the tests change them through objects that undo the
 * change at the end of a scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/CFileOperation.h"
#include "common/FileWrite.h"
#include "common/VxZlib.h"
#include "support/ScopedSetting.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

using ostrel_test::ScopedSetting;
namespace fs = std::filesystem;

namespace {

// Lists files and folders at every depth, or nothing when the folder is missing, so an empty
// result covers both an absent and an empty target. The iterator does not follow directory
// symlinks by default, so a link counts as one entry and what lies behind it is not listed.
std::vector<std::string> ListAll(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::exists(dir, ec)) return out;
  for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().string());
  return out;
}

// Names match in any case, while a write must leave comments, blank lines and malformed lines as
// they were. Version appears in two sections, so a search that ignored the section would change or
// read the wrong one.
TEST(Ini, LookupIgnoresCaseAndSetKeepsOtherLines) {
  ostrel_test::TempDir dir;
  const std::string original =
      "; client settings\r\n"
      "[Common]\r\n"
      "Platform = 1\r\n"
      "\r\n"
      "[ToolsBoxSetting]\r\n"
      "Version=12\r\n"
      "odd line without equals\r\n"
      "[Other]\r\n"
      "Version=99\r\n";
  ASSERT_TRUE(dir.write("a.ini", original));
  const std::wstring ini = dir.file(L"a.ini");

  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"common", L"PLATFORM"), L"1");
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"toolsboxsetting", L"version"), L"12");
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"Common", L"Missing"), L"");
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"Nope", L"Version"), L"");
  EXPECT_EQ(CFileOperation::GetIniFileValue(dir.file(L"none.ini"), L"Common", L"Platform"), L"");

  // Replace in place, add to a section, add a section.
  ASSERT_TRUE(CFileOperation::SetIniFileValue(ini, L"TOOLSBOXSETTING", L"version", L"13"));
  ASSERT_TRUE(CFileOperation::SetIniFileValue(ini, L"Common", L"PhoneOS", L"\u4E2D"));
  ASSERT_TRUE(CFileOperation::SetIniFileValue(ini, L"Addressbook", L"ConntactRecommendedVersion", L"7"));
  // PhoneOS goes after the last filled line of its section, before the blank line, and is written
  // as UTF-8 because the file's bytes are valid UTF-8. A replaced line takes the caller's spelling
  // of the key, so Version=12 becomes version=13. A missing section is added at the end, with CRLF
  // like the rest.
  EXPECT_EQ(dir.read("a.ini"),
            "; client settings\r\n"
            "[Common]\r\n"
            "Platform = 1\r\n"
            "PhoneOS=\xE4\xB8\xAD\r\n"
            "\r\n"
            "[ToolsBoxSetting]\r\n"
            "version=13\r\n"
            "odd line without equals\r\n"
            "[Other]\r\n"
            "Version=99\r\n"
            "[Addressbook]\r\n"
            "ConntactRecommendedVersion=7\r\n");
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"Common", L"phoneos"), L"\u4E2D");
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"Other", L"Version"), L"99");

  // A value that would add lines is refused and the file is unchanged.
  const std::string before = dir.read("a.ini");
  // Written as it stands, this value would end the Platform line and open a new section with a key
  // of its own.
  EXPECT_FALSE(CFileOperation::SetIniFileValue(ini, L"Common", L"Platform", L"1\r\n[Evil]\r\nx=1"));
  EXPECT_EQ(dir.read("a.ini"), before);
}

// A file that is valid UTF-8 as a whole is read as UTF-8, any other in the
// "ANSI" code page; a line written back uses the file's encoding.
TEST(Ini, EncodingIsTheFilesOwn) {
  struct Case {
    const char* what;
    std::string file;   // [S] with k=<the value below>
    std::string added;  // bytes of "n=\u4E2D" as written back
  } cases[] = {
      {"UTF-8", "[S]\nk=\xE4\xB8\xAD\xE6\x96\x87\n", "n=\xE4\xB8\xAD"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF[S]\nk=\xE4\xB8\xAD\xE6\x96\x87\n", "n=\xE4\xB8\xAD"},
      {"code page 936", "[S]\nk=\xD6\xD0\xCE\xC4\n", "n=\xD6\xD0"},
      // One invalid byte anywhere makes the whole file code page 936.
      {"936 text after valid UTF-8 lines", "[A]\nx=\xE4\xB8\xAD\n[S]\nk=\xD6\xD0\xCE\xC4\n",
       "n=\xD6\xD0"},
  };
  for (const Case& c : cases) {
    ostrel_test::TempDir dir;
    ASSERT_TRUE(dir.write("h.ini", c.file));
    const std::wstring ini = dir.file(L"h.ini");
    EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"S", L"k"), L"\u4E2D\u6587") << c.what;
    ASSERT_TRUE(CFileOperation::SetIniFileValue(ini, L"S", L"n", L"\u4E2D")) << c.what;
    const std::string after = dir.read("h.ini");
    // [S] is the last section in every case and each file ends in a line feed, so the result must
    // be the old bytes plus one line. Comparing the whole file also shows that a byte order mark
    // stays, that older lines are not re-encoded and that an LF file does not get CRLF.
    EXPECT_EQ(after, c.file + c.added + "\n") << c.what;
    EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"S", L"n"), L"\u4E2D") << c.what;
    EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"S", L"k"), L"\u4E2D\u6587") << c.what;
  }
  // The "ANSI" code page is the setting's.
  ScopedSetting cp(L"Code.AnsiCodePage", L"1252");
  ostrel_test::TempDir dir;
  // The byte 0xE9 followed by a line feed is not valid UTF-8, so the file is read in the code
  // page, now 1252, where that byte is U+00E9.
  ASSERT_TRUE(dir.write("h.ini", "[S]\nk=caf\xE9\n"));
  EXPECT_EQ(CFileOperation::GetIniFileValue(dir.file(L"h.ini"), L"S", L"k"), L"caf\u00E9");
}

// Setting a key rewrites a shared file, so two writers that both read the old text before either
// writes would lose one key. Each thread has its own ten keys (thread 2 writes k20 to k29), so a
// missing one means a lost update.
TEST(Ini, ConcurrentWritersLoseNoKey) {
  ostrel_test::TempDir dir;
  const std::wstring ini = dir.file(L"c.ini");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i)
        CFileOperation::SetIniFileValue(ini, L"S", L"k" + std::to_wstring(t * 10 + i), L"v");
    });
  for (auto& th : threads) th.join();
  for (int k = 0; k < 40; ++k)
    EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"s", L"K" + std::to_wstring(k)), L"v") << k;
}

TEST(Files, BackslashPathsAndNameParts) {
  ostrel_test::TempDir dir;
  std::wstring base = dir.path();
  // The folders sub and deeper do not exist yet, so WriteBinFile has to create them. The checks
  // below reach the same file through both kinds of slash.
  std::wstring file = base + L"sub\\deeper\\pic.tar.png";
  ASSERT_TRUE(CFileOperation::WriteBinFile(file, "abc", 3));
  EXPECT_TRUE(CFileOperation::IsFileExist(base + L"sub/deeper/pic.tar.png"));
  EXPECT_TRUE(CFileOperation::IsDirExist(base + L"sub\\deeper\\"));
  EXPECT_EQ(CFileOperation::GetFileSizeW(file), 3);
  EXPECT_EQ(CFileOperation::GetFileSizeW(base + L"none"), -1);
  EXPECT_EQ(CFileOperation::GetFileMD5(file), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(CFileOperation::GetFileName(file), L"pic.tar.png");
  EXPECT_EQ(CFileOperation::GetFileNameNoExt(file), L"pic.tar");
  EXPECT_EQ(CFileOperation::GetFileExt(file), L"png");
  EXPECT_EQ(CFileOperation::GetFileDir(file), base + L"sub\\deeper\\");
  EXPECT_EQ(CFileOperation::MakeFilePath(L"a\\b", L"c.txt"), L"a\\b\\c.txt");
  EXPECT_EQ(CFileOperation::MakeFilePath(L"a/b/", L"c.txt"), L"a/b/c.txt");

  ASSERT_TRUE(CFileOperation::WriteBinFile(base + L"t.txt", std::string("a\r\nb\r")));
  // With false, a CRLF pair becomes LF but a lone CR stays; with true the bytes come back
  // unchanged.
  EXPECT_EQ(CFileOperation::ReadFile(base + L"t.txt", false), "a\nb\r");
  EXPECT_EQ(CFileOperation::ReadFile(base + L"t.txt", true), "a\r\nb\r");

  // The last argument means fail if the target exists: true refuses to touch t.txt, false replaces
  // it.
  EXPECT_FALSE(CFileOperation::CopyFileW(file, base + L"t.txt", true));
  EXPECT_TRUE(CFileOperation::CopyFileW(file, base + L"t.txt", false));
  EXPECT_EQ(dir.read("t.txt"), "abc");

  EXPECT_TRUE(CFileOperation::DeleteDirectory(base + L"sub"));
  EXPECT_FALSE(CFileOperation::IsDirExist(base + L"sub"));
  // Only t.txt remains: no temporary is left behind.
  EXPECT_EQ(ListAll(dir.narrowPath()).size(), 1u);
}

using Entry = ostrel_test::ZipEntry;

// ASSERT_TRUE needs a function that returns void, and on failure it leaves just this helper. The
// calling test is marked as failed but runs on without its archive.
void WriteZip(const std::string& path, const std::vector<Entry>& entries) {
  ASSERT_TRUE(ostrel_test::MakeZip(path, entries));
}

TEST(Unzip, UnpacksNestedEntriesAndSubFolder) {
  ostrel_test::TempDir dir;
  WriteZip(dir.file("ok.zip"), {{"musicdec/", ""},
                               {"musicdec/manifest.xml", "<m/>"},
                               {"musicdec/lib/dec.bin", std::string(70000, 'x')},
                               {"top.txt", "top"}});
  ASSERT_TRUE(CFileOperation::UnZipFile(dir.file(L"ok.zip"), dir.file(L"out\\")));
  EXPECT_EQ(dir.read("out/musicdec/manifest.xml"), "<m/>");
  // At 70000 bytes the entry is larger than 64 KiB (65536), so copying it through a buffer of that
  // size takes more than one round.
  EXPECT_EQ(dir.read("out/musicdec/lib/dec.bin"), std::string(70000, 'x'));
  EXPECT_EQ(dir.read("out/top.txt"), "top");

  // The folder's own name is stripped: musicdec/manifest.xml lands at sub/manifest.xml, and
  // entries outside the folder are skipped.
  ASSERT_TRUE(VxZlib::UnZipFile(dir.file(L"ok.zip"), dir.file(L"sub"), L"", true, L"musicdec"));
  EXPECT_EQ(dir.read("sub/manifest.xml"), "<m/>");
  EXPECT_FALSE(dir.exists("sub/top.txt"));

  // overwrite false keeps what is there.
  ASSERT_TRUE(dir.write("keep/top.txt", "mine"));
  ASSERT_TRUE(VxZlib::UnZipFile(dir.file(L"ok.zip"), dir.file(L"keep"), L"", false));
  EXPECT_EQ(dir.read("keep/top.txt"), "mine");
}

TEST(Unzip, SubFolderInAnyCaseAndOnlyWhenItHoldsEntries) {
  ostrel_test::TempDir dir;
  WriteZip(dir.file("ok.zip"), {{"MusicDec/a.txt", "a"}, {"top.txt", "top"}});
  UnZipOptions anyCase;
  anyCase.subFolderAnyCase = true;
  anyCase.requireEntries = true;
  // By default the folder's name must match exactly; nothing under it is fine.
  ASSERT_TRUE(VxZlib::UnZipFile(dir.file(L"ok.zip"), dir.file(L"exact"), L"", true, L"musicdec"));
  EXPECT_TRUE(ListAll(dir.file("exact")).empty());
  ASSERT_TRUE(VxZlib::UnZipFile(dir.file(L"ok.zip"), dir.file(L"any"), L"", true, L"musicdec",
                                false, anyCase));
  EXPECT_EQ(dir.read("any/a.txt"), "a");
  EXPECT_FALSE(dir.exists("any/top.txt"));
  // Required entries: a folder the archive lacks refuses, and writes nothing.
  EXPECT_FALSE(CFileOperation::UnZipFile(dir.file(L"ok.zip"), dir.file(L"none"), L"", true,
                                         L"other", false, anyCase));
  EXPECT_FALSE(dir.exists("none"));
}

// The entries unpack to 1500 + 1000 = 2500 bytes and the setting allows 3000. The smaller limit
// applies: a cap of 2500 just fits, 2499 is refused, 1000000 leaves the setting's 3000 in force,
// and 0 means that the caller sets no cap.
TEST(Unzip, ACallersTotalCapOnlyTightensTheSetting) {
  ScopedSetting setting(L"Zip.MaxTotalBytes", L"3000");
  ostrel_test::TempDir dir;
  WriteZip(dir.file("ok.zip"), {{"a.txt", std::string(1500, 'a')}, {"b.txt", std::string(1000, 'b')}});
  struct Case {
    long long cap;
    bool ok;
  } cases[] = {{0, true}, {2500, true}, {2499, false}, {1000000, true}};
  for (const Case& c : cases) {
    UnZipOptions options;
    options.maxTotalBytes = c.cap;
    const std::wstring out = dir.file(L"out" + std::to_wstring(c.cap));
    EXPECT_EQ(VxZlib::UnZipFile(dir.file(L"ok.zip"), out, L"", true, L"", false, options), c.ok)
        << c.cap;
    EXPECT_EQ(std::filesystem::exists(CFileOperation::ToNativePath(out)), c.ok) << c.cap;
  }
  // This override replaces 3000 until the test ends. The 2500 bytes are now over the setting, and
  // the caller's larger cap must not lift it.
  ScopedSetting lower(L"Zip.MaxTotalBytes", L"2000");
  UnZipOptions above;
  above.maxTotalBytes = 1000000;
  EXPECT_FALSE(VxZlib::UnZipFile(dir.file(L"ok.zip"), dir.file(L"raised"), L"", true, L"", false,
                                 above));
}

TEST(Unzip, RefusesTheWholeArchiveAndWritesNothing) {
  ScopedSetting cap(L"Zip.MaxEntryBytes", L"1000");
  struct Case {
    const char* what;
    // A third value of true makes the entry a symbolic link, with the content as the link's
    // target.
    Entry bad;
  } cases[] = {
      {"parent climb", {"../evil.txt", "x"}},
      {"climb inside a path", {"a/../../evil.txt", "x"}},
      {"backslash climb", {"a\\..\\..\\evil.txt", "x"}},
      {"absolute", {"/tmp/evil.txt", "x"}},
      {"drive letter", {"c:/evil.txt", "x"}},
      {"symbolic link", {"link", "/etc/passwd", true}},
      {"over the size cap", {"big.bin", std::string(1001, 'b')}},
  };
  for (const Case& c : cases) {
    ostrel_test::TempDir dir;
    // A good entry first: an unpacker that checks as it goes would write it.
    WriteZip(dir.file("bad.zip"), {{"good.txt", "fine"}, c.bad, {"later.txt", "fine"}});
    EXPECT_FALSE(CFileOperation::UnZipFile(dir.file(L"bad.zip"), dir.file(L"out"))) << c.what;
    EXPECT_FALSE(VxZlib::UnZipFile(dir.file(L"bad.zip"), dir.file(L"out"))) << c.what;
    EXPECT_TRUE(ListAll(dir.file("out")).empty()) << c.what;
    // From out, "../evil.txt" would land next to bad.zip, where the count below finds it. This
    // line looks one level higher, outside the temporary folder, which the count cannot see.
    EXPECT_FALSE(fs::exists(dir.narrowPath() + "../evil.txt"));
    EXPECT_EQ(ListAll(dir.narrowPath()).size(), 1u) << c.what;  // only bad.zip
  }
}

// Refusals that need more than one entry, or the target folder's state.
TEST(Unzip, RefusedBeforeAnythingIsWritten) {
  ScopedSetting cap(L"Zip.MaxEntries", L"4");
  struct Case {
    const char* what;
    std::vector<Entry> entries;
  } cases[] = {
      {"a file and a file under it", {{"good.txt", "fine"}, {"a", "file"}, {"a/b", "x"}}},
      {"the file after the folder", {{"good.txt", "fine"}, {"a/b", "x"}, {"a", "file"}}},
      {"a folder entry and a file", {{"good.txt", "fine"}, {"a/", ""}, {"a", "file"}}},
      {"backslash folder and a file", {{"good.txt", "fine"}, {"a\\b", "x"}, {"a", "file"}}},
      {"over the entry cap", {{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}}},
      {"through a link in the target", {{"good.txt", "fine"}, {"link/x.txt", "x"}}},
      {"over a link in the target", {{"good.txt", "fine"}, {"filelink", "x"}}},
      {"a file where the target has a folder", {{"good.txt", "fine"}, {"dir", "x"}}},
      {"a folder where the target has a file", {{"good.txt", "fine"}, {"plain/x", "x"}}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same target state: a plain file, a filled folder, a link to a
    // folder and a link to a file. The last four cases run into one of these; the earlier ones
    // clash within the archive or exceed the entry cap.
    ostrel_test::TempDir dir;
    WriteZip(dir.file("bad.zip"), c.entries);
    ASSERT_TRUE(dir.write("outside/keep.txt", "outside"));
    ASSERT_TRUE(dir.write("out/plain", "old"));
    ASSERT_TRUE(dir.write("out/dir/inner", "old"));
    fs::create_directory_symlink(dir.file("outside"), dir.file("out/link"));
    fs::create_symlink(dir.file("outside/keep.txt"), dir.file("out/filelink"));
    const auto before = ListAll(dir.narrowPath());
    EXPECT_FALSE(CFileOperation::UnZipFile(dir.file(L"bad.zip"), dir.file(L"out"))) << c.what;
    EXPECT_EQ(ListAll(dir.narrowPath()), before) << c.what;
    EXPECT_EQ(dir.read("outside/keep.txt"), "outside") << c.what;
    EXPECT_EQ(dir.read("out/plain"), "old") << c.what;
  }
  ostrel_test::TempDir dir;
  // A folder entry counts too: 1, 2, 3/ and 3/4 make exactly four, which is still within the cap.
  WriteZip(dir.file("four.zip"), {{"1", ""}, {"2", ""}, {"3/", ""}, {"3/4", ""}});
  EXPECT_TRUE(CFileOperation::UnZipFile(dir.file(L"four.zip"), dir.file(L"out")));
}

// A step that fails after files took their names undoes the whole call:
// replaced files come back, new files and folders go.
TEST(Unzip, FailureInThePlacingPassLeavesTheFolderAsItWas) {
  // The hook is shared by the whole process and refers to locals of this test. The destructor
  // clears it however the test is left, even by the early return of a failed ASSERT.
  struct HookReset {
    ~HookReset() { ostrel_common::UnzipPlaceHookForTests() = nullptr; }
  } reset;
  for (const char* failAt : {"new/deep/c.txt", "z.txt"}) {
    ostrel_test::TempDir dir;
    WriteZip(dir.file("ok.zip"), {{"a.txt", "new a"},
                                 {"b.txt", "new b"},
                                 {"new/", ""},
                                 {"new/deep/c.txt", "c"},
                                 {"old/d.txt", "new d"},
                                 {"z.txt", "z"}});
    ASSERT_TRUE(dir.write("out/a.txt", "old a"));
    ASSERT_TRUE(dir.write("out/old/d.txt", "old d"));
    ASSERT_TRUE(dir.write("out/other.txt", "untouched"));
    const auto before = ListAll(dir.narrowPath());
    std::string failing = failAt;
    // Returning false makes the placing step fail, here for a target whose path ends in failing.
    // The length test has to come first: for a shorter target the subtraction would wrap and
    // compare would throw. With "z.txt", the last five characters of a path ending in /z.txt
    // match, compare gives 0 and the step fails.
    ostrel_common::UnzipPlaceHookForTests() = [&](const std::string& target) {
      return target.size() < failing.size() ||
             target.compare(target.size() - failing.size(), failing.size(), failing) != 0;
    };
    EXPECT_FALSE(CFileOperation::UnZipFile(dir.file(L"ok.zip"), dir.file(L"out"))) << failAt;
    EXPECT_EQ(ListAll(dir.narrowPath()), before) << failAt;
    EXPECT_EQ(dir.read("out/a.txt"), "old a") << failAt;
    EXPECT_EQ(dir.read("out/old/d.txt"), "old d") << failAt;

    // A folder the call had to create is removed as well.
    EXPECT_FALSE(CFileOperation::UnZipFile(dir.file(L"ok.zip"), dir.file(L"fresh/out"))) << failAt;
    // Neither fresh nor out existed before, so undoing the call has to remove both levels.
    EXPECT_FALSE(dir.exists("fresh")) << failAt;

    ostrel_common::UnzipPlaceHookForTests() = nullptr;
    ASSERT_TRUE(CFileOperation::UnZipFile(dir.file(L"ok.zip"), dir.file(L"out")));
    EXPECT_EQ(dir.read("out/a.txt"), "new a");
    EXPECT_EQ(dir.read("out/old/d.txt"), "new d");
    EXPECT_EQ(dir.read("out/new/deep/c.txt"), "c");
    // The nine entries counted below are six files and the three folders new, new/deep and old.
    EXPECT_EQ(dir.read("out/other.txt"), "untouched");
    // No file set aside is left behind.
    EXPECT_EQ(ListAll(dir.file("out")).size(), 9u);
  }
}

// While a file is replaced its name never goes missing: a reader at any
// moment finds the old bytes or the new ones.
TEST(Unzip, AReplacedFileKeepsItsNameWhileTheNewOneIsPlaced) {
  struct HookReset {
    ~HookReset() { ostrel_common::UnzipPlaceHookForTests() = nullptr; }
  } reset;
  ostrel_test::TempDir dir;
  WriteZip(dir.file("ok.zip"), {{"a.txt", "new a"}});
  ASSERT_TRUE(dir.write("out/a.txt", "old a"));
  // The starting value differs from what the hook can record here, so the check also fails if the
  // hook is not called.
  std::string seen = "<not asked>";
  ostrel_common::UnzipPlaceHookForTests() = [&](const std::string&) {
    seen = dir.exists("out/a.txt") ? dir.read("out/a.txt") : "<missing>";
    return true;
  };
  ASSERT_TRUE(CFileOperation::UnZipFile(dir.file(L"ok.zip"), dir.file(L"out")));
  EXPECT_EQ(seen, "old a");
  EXPECT_EQ(dir.read("out/a.txt"), "new a");
  EXPECT_EQ(ListAll(dir.file("out")).size(), 1u);  // nothing left aside
}

TEST(Unzip, NotAnArchive) {
  ostrel_test::TempDir dir;
  // The junk starts with the four bytes of a zip local file header, so a look at the signature
  // alone would take it for an archive.
  ASSERT_TRUE(dir.write("junk.zip", "PK\x03\x04 not really"));
  EXPECT_FALSE(CFileOperation::UnZipFile(dir.file(L"junk.zip"), dir.file(L"out")));
  EXPECT_FALSE(CFileOperation::UnZipFile(dir.file(L"missing.zip"), dir.file(L"out")));
  EXPECT_FALSE(dir.exists("out"));
}

}  // namespace
