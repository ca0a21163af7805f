/*
 * Creates folders through std::filesystem, turning its error code into a plain number, and passes
 * INI writes on to CFileOperation.
 */
#include "framework/UACManager.h"

#include <filesystem>
#include <system_error>

#include "common/CFileOperation.h"

bool UACManager::CreateDirectoryW(const std::wstring& path, unsigned long* error) {
  std::error_code ec;
  if (path.empty()) {
    ec = std::make_error_code(std::errc::invalid_argument);
  } else {
    const std::filesystem::path native(CFileOperation::ToNativePath(path));
    std::filesystem::create_directories(native, ec);
    // A file already at that path need not make create_directories report an error, so the type is
    // checked too. The second !ec keeps an error from is_directory itself.
    if (!ec && !std::filesystem::is_directory(native, ec) && !ec)
      ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (error) *error = ec ? static_cast<unsigned long>(ec.value()) : 0;
  return !ec;
}

bool UACManager::WriteIniFile(const std::wstring& file, const std::wstring& section,
                              const std::wstring& key, const std::wstring& value, bool) {
  return CFileOperation::SetIniFileValue(file, section, key, value);
}
