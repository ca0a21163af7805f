// The process's working folder while a test or run lives: a temporary one
// holding the two runtime libraries the music decoder copies next to its
// add-on. Make it before the ModuleHost and let it go after (the host's
// workers have ended then): the process has one working folder.
#pragma once

#include <filesystem>
#include <system_error>

#include "support/TempDir.h"

namespace ostrel_test {

class RuntimeFolder {
 public:
  RuntimeFolder() : old_(std::filesystem::current_path()) {
    dir_.write("msvcr90.dll", "runtime c");
    dir_.write("msvcp90.dll", "runtime c++");
    std::filesystem::current_path(dir_.narrowPath());
  }
  ~RuntimeFolder() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  TempDir dir_;
  std::filesystem::path old_;
};

}  // namespace ostrel_test
