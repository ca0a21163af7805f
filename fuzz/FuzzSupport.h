// Shared by the fuzz targets (a header, so it does not become a target).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/TempDir.h"

namespace ostrel_fuzz {

// A failed check stops the run where the fuzzer records the input.
inline void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// One folder per process, removed at exit. Targets that write files sync
// them to disk, so a memory file system is taken when the caller has not
// picked a folder through TMPDIR.
inline const ostrel_test::TempDir& Dir() {
  static const ostrel_test::TempDir dir = [] {
    std::error_code ec;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec))
      setenv("TMPDIR", "/dev/shm", 0);
    return ostrel_test::TempDir();
  }();
  return dir;
}

}  // namespace ostrel_fuzz
