// Profile-file reading and writing over arbitrary file contents.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"

// Stores the input as an ini file, looks up one key, then sets it to 2 and traps unless a
// lower-case lookup returns 2. The process id in the path keeps parallel runs apart.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::wstring path =
      CCodeOperation::UTF_8ToUnicode("/tmp/ostrel-fuzz-ini-" + std::to_string(getpid()) + ".ini");
  if (!CFileOperation::WriteBinFile(path, reinterpret_cast<const char*>(data), size)) return 0;
  (void)CFileOperation::GetIniFileValue(path, L"Common", L"Platform");
  // A refused write skips the read-back and is no failure.
  if (CFileOperation::SetIniFileValue(path, L"Common", L"Platform", L"2") &&
      CFileOperation::GetIniFileValue(path, L"common", L"platform") != L"2")
    __builtin_trap();
  CFileOperation::DeleteFileW(path);
  return 0;
}
