/*
 * Fixes which names SafeFileName accepts as a single path component and how an accepted one is
 * joined to a folder. Make wraps a passing name unchanged, and CFileOperation::Join takes that
 * wrapped value and puts it directly under the folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/CFileOperation.h"
#include "common/SafeFileName.h"

namespace {

TEST(SafeFileName, RefusedNames) {
  const std::wstring refused[] = {
      L"",
      L".",
      L"..",
      L"a/b",
      L"/abs",
      L"a\\b",
      L"..\\up",
      L"../up",
      L"dir/",
      std::wstring(L"a\0b", 3),
      L"tab\there",
      L"line\nbreak",
      L"cr\r",
      L"del\x7F",
      L"c1\x85",
      std::wstring(256, L'a'),
      std::wstring(86, L'\u5FAE'),  // 258 bytes as UTF-8
  };
  for (const std::wstring& name : refused) {
    EXPECT_FALSE(SafeFileName::IsSafe(name)) << name.size();
    // Make must refuse exactly what IsSafe refuses. The message shows the length, because several
    // names hold control characters.
    EXPECT_FALSE(SafeFileName::Make(name).has_value()) << name.size();
  }
}

TEST(SafeFileName, LongestNamePasses) {
  EXPECT_TRUE(SafeFileName::IsSafe(std::wstring(255, L'a')));
  EXPECT_TRUE(SafeFileName::IsSafe(std::wstring(85, L'\u5FAE')));  // 255 bytes
}

TEST(SafeFileName, PassingNamesJoinDirectlyUnderTheFolder) {
  // Only the exact names "." and ".." are special, so "..." and "..png" pass, and blanks at either
  // end are kept.
  struct Case {
    std::wstring name;
    std::wstring joined;  // under L"/data/icons/"
  } cases[] = {
      {L"icon.png", L"/data/icons/icon.png"},
      {L"\u5FAE\u4FE1.png", L"/data/icons/\u5FAE\u4FE1.png"},
      {L"My App 2.0 (beta).png", L"/data/icons/My App 2.0 (beta).png"},
      {L" leading and trailing ", L"/data/icons/ leading and trailing "},
      {L"...", L"/data/icons/..."},
      {L"..png", L"/data/icons/..png"},
      {L"d41d8cd98f00b204e9800998ecf8427e" L"com.example.app.png",
       L"/data/icons/d41d8cd98f00b204e9800998ecf8427ecom.example.app.png"},
  };
  for (const Case& c : cases) {
    const auto name = SafeFileName::Make(c.name);
    // Must be an ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->value(), c.name);
    EXPECT_EQ(CFileOperation::Join(L"/data/icons/", *name), c.joined);
  }
  // The folder's own separator style is kept.
  EXPECT_EQ(CFileOperation::Join(L"C:\\data", *SafeFileName::Make(L"a b.png")),
            L"C:\\data\\a b.png");
}

}  // namespace
