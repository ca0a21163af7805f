/*
 * Checks the module file name and the tick counter against what the system itself reports, through
 * /proc/self/exe and a real sleep.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "win32/Kernel.h"

namespace {

TEST(KernelTest, ModuleFileNameIsTheRunningExecutable) {
  char real[PATH_MAX];
  // readlink writes no terminator, so the string below is built from the length n.
  ssize_t n = readlink("/proc/self/exe", real, sizeof(real) - 1);
  ASSERT_GT(n, 0);
  std::wstring expected(real, real + n);

  wchar_t buf[MAX_PATH * 4];
  DWORD len = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  EXPECT_EQ(len, expected.size());
  EXPECT_EQ(std::wstring(buf), expected);

  // Too small: cut, terminated, and the size comes back.
  wchar_t small[5];
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  EXPECT_EQ(std::wstring(small), expected.substr(0, 4));
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(1), buf, MAX_PATH), 0u);
}

TEST(KernelTest, TickCountFollowsSleep) {
  DWORD t0 = GetTickCount();
  Sleep(30);
  // The unsigned difference stays right even if the counter wraps between the two readings.
  EXPECT_GE(static_cast<DWORD>(GetTickCount() - t0), 29u);
}

}  // namespace
