// File operations the host performs with raised rights on the original
// platform. Here the process's own rights apply.
#pragma once

#include <string>

class UACManager {
 public:
  // Creates the folder and any missing parents. True when the folder exists
  // afterwards; error (may be null) receives 0 or an errno value.
  bool CreateDirectoryW(const std::wstring& path, unsigned long* error);
  // Sets section/key to value in the INI file through the common library's
  // INI writer. The flag (asked for raised rights) has no effect here.
  bool WriteIniFile(const std::wstring& file, const std::wstring& section,
                    const std::wstring& key, const std::wstring& value, bool elevate);
};
