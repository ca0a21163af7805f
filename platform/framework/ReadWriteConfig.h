// The host's persisted keyed store: numbered stores of numbered entries with
// wide text values. Kept in one INI file whose path the host sets (UTF-8, or
// the "ANSI" code page when an existing file is not valid UTF-8, kept so on
// every write; one
// section per store, "[<store>]", lines "<entry>=<value>"; backslash, CR and
// LF in values are escaped). Every write goes through a temporary file that
// replaces the old one, so the file is never torn. With no path set the store
// lives in memory only. Thread-safe.
#pragma once

#include <map>
#include <string>

#include "win32/ThreadAnnotations.h"

class ReadWriteConfig {
 public:
  static ReadWriteConfig* GetInstance();
  ReadWriteConfig() = default;
  ReadWriteConfig(const ReadWriteConfig&) = delete;
  ReadWriteConfig& operator=(const ReadWriteConfig&) = delete;

  // Loads the file when it exists (a file that cannot be parsed counts as
  // empty); an empty path returns to memory only. False when an existing
  // file cannot be read.
  bool SetFilePath(const std::wstring& path);

  // The entry's value, empty when absent.
  std::wstring ReadIni(int store, int entry);
  // Adds the store's entries to values (existing keys are overwritten).
  void ReadIni(int store, std::map<int, std::wstring>& values);
  // Sets the given entries of the store (others are kept) and saves.
  // error is 0 on success, else an errno value; on failure nothing changed.
  bool WriteIni(int store, const std::map<int, std::wstring>& values, int& error);

 private:
  bool Save(const std::map<int, std::map<int, std::wstring>>& data, int& error)
      REQUIRES(mutex_);

  ostrel_platform::Mutex mutex_;
  std::wstring path_ GUARDED_BY(mutex_);
  bool ansiFile_ GUARDED_BY(mutex_) = false;  // the file was read in the "ANSI" code page
  std::map<int, std::map<int, std::wstring>> data_ GUARDED_BY(mutex_);  // store -> entry -> value
};
