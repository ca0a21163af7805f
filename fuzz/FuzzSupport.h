// Shared by the fuzz targets (a header, so it does not become a target).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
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

// Runs `run(bytes, size)` on an answer as received and once more with its
// leading total length patched to match, so the body parsers see every input.
template <class Run>
void AsReceivedAndPatched(const uint8_t* data, size_t size, Run&& run) {
  run(reinterpret_cast<const char*>(data), size);
  if (size >= 4 && size <= INT32_MAX) {
    std::string patched(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < 4; ++i) patched[i] = static_cast<char>(size >> (8 * i));
    run(patched.data(), patched.size());
  }
}

}  // namespace ostrel_fuzz
