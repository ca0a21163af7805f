// Unzipping arbitrary archives: never a crash, never a file outside the
// target folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "win32/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = "/tmp/ostrel-fuzz-unzip-" + std::to_string(getpid());
  static bool init = [] {
    ostrel_platform::SetSetting(L"Zip.MaxEntryBytes", L"1048576");
    ostrel_platform::SetSetting(L"Zip.MaxTotalBytes", L"4194304");
    return true;
  }();
  (void)init;
  const std::wstring wroot = CCodeOperation::UTF_8ToUnicode(root);
  CFileOperation::DeleteDir(wroot);
  const std::wstring zip = wroot + L"/in.zip";
  if (!CFileOperation::WriteBinFile(zip, reinterpret_cast<const char*>(data), size)) return 0;
  (void)CFileOperation::UnZipFile(zip, wroot + L"/out/");
  // Nothing may appear beside the archive and the output folder.
  for (const auto& e : std::filesystem::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    if (name != "in.zip" && name != "out") __builtin_trap();
  }
  CFileOperation::DeleteDir(wroot);
  return 0;
}
