// Zip unpacking; the same checks and arguments as CFileOperation::UnZipFile.
#pragma once

#include <string>

#include "common/UnZipOptions.h"

class VxZlib {
 public:
  static bool UnZipFile(const std::wstring& zip, const std::wstring& folder,
                        const std::wstring& password = L"", bool overwrite = true,
                        const std::wstring& subFolder = L"", bool junkPaths = false,
                        const UnZipOptions& options = {});
};
