// The desktop utility's view of the installed media manager. On this
// platform nothing is detected: the answers come from settings the host
// (or a test) sets.
#pragma once

#include <string>

class iTunesCheckHelper {
 public:
  // Setting "Desktop.ItunesVersion": dotted version text, empty (the
  // default) when none is installed.
  static std::wstring GetItunesVersion();
  // Setting "Desktop.ItunesSimple": "1" or "true" (any case) when the
  // installed one is the simple edition; default false.
  static bool CheckInstallSimpleItunes();
};
