/*
 * Checks that each temporary folder is new and empty, gives matching narrow and wide paths, stores
 * bytes unchanged, and vanishes with its content at the end of its scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

using ostrel_test::TempDir;
namespace fs = std::filesystem;

TEST(TempDirTest, FolderIsFreshUsableAndRemovedWithContent) {
  std::string where;
  {
    TempDir a;
    TempDir b;
    where = a.narrowPath();
    ASSERT_NE(a.narrowPath(), b.narrowPath());
    ASSERT_FALSE(where.empty());
    EXPECT_EQ(where.back(), '/');
    EXPECT_EQ(a.path().back(), L'/');
    EXPECT_EQ(a.path(), fs::path(where).wstring());
    EXPECT_TRUE(fs::is_directory(where));
    EXPECT_TRUE(fs::is_empty(where));

    EXPECT_EQ(a.file("x.bin"), where + "x.bin");
    EXPECT_EQ(a.file(std::wstring(L"x.bin")), a.path() + L"x.bin");
    // The explicit length keeps the NUL inside, and "\r\n" would reveal any text-mode translation.
    const std::string bytes("a\0b\r\n", 5);
    ASSERT_TRUE(a.write("sub/deeper/x.bin", bytes));
    EXPECT_TRUE(a.exists("sub/deeper/x.bin"));
    EXPECT_EQ(a.read("sub/deeper/x.bin"), bytes);
    // A missing file also reads as empty, so only exists() tells the two apart.
    EXPECT_EQ(a.read("missing"), "");
    EXPECT_FALSE(a.exists("missing"));
  }
  EXPECT_FALSE(fs::exists(where));
}

}  // namespace
