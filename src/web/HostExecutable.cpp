/*
 * Asks Windows for the process's own module path, treating a return equal to the buffer size as
 * truncation.
 */
#include "web/HostExecutable.h"

#include "win32/Kernel.h"

namespace {
constexpr DWORD kExePathChars = 4096;
}

std::wstring HostExecutablePath() {
  wchar_t path[kExePathChars] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, kExePathChars);
  if (n == 0 || n >= kExePathChars) return std::wstring();
  return std::wstring(path, n);
}
