// Unzipping arbitrary archives: never a crash, never a file outside the
// target folder, and a refused or failed archive leaves nothing behind (the
// call created the output folder, so it is gone again). Once as a whole, once
// as the add-on workers unpack: one folder in any case, required to hold an
// entry, under a total cap of their own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "common/CFileOperation.h"
#include "common/UnZipOptions.h"
#include "win32/Settings.h"

using ostrel_fuzz::Dir;
using ostrel_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool init = [] {
    ostrel_platform::SetSetting(L"Zip.MaxEntryBytes", L"1048576");
    ostrel_platform::SetSetting(L"Zip.MaxTotalBytes", L"4194304");
    ostrel_platform::SetSetting(L"Zip.MaxEntries", L"1000");
    return true;
  }();
  (void)init;
  // A folder of its own below the process folder, emptied for every input.
  const std::wstring wroot = Dir().file(std::wstring(L"unzip"));
  CFileOperation::DeleteDir(wroot);
  const std::wstring zip = wroot + L"/in.zip";
  if (!CFileOperation::WriteBinFile(zip, reinterpret_cast<const char*>(data), size)) return 0;
  UnZipOptions addOn;
  addOn.subFolderAnyCase = true;
  addOn.requireEntries = true;
  addOn.maxTotalBytes = 65536;
  for (const bool asAddOn : {false, true}) {
    const bool ok = asAddOn ? CFileOperation::UnZipFile(zip, wroot + L"/out/", L"", true,
                                                        L"musicdec", false, addOn)
                            : CFileOperation::UnZipFile(zip, wroot + L"/out/");
    if (!ok) Require(!CFileOperation::IsDirExist(wroot + L"/out"));
    // Nothing may appear beside the archive and the output folder.
    for (const auto& e : std::filesystem::directory_iterator(Dir().file("unzip"))) {
      const std::string name = e.path().filename().string();
      Require(name == "in.zip" || name == "out");
    }
    CFileOperation::DeleteDir(wroot + L"/out");
  }
  CFileOperation::DeleteDir(wroot);
  return 0;
}
