// The framework's logs: one file for LogHelper, a second (LOGX) in the same
// folder. Lines are UTF-8, one per call, with local time and thread id.
// With no folder set nothing is written. Thread-safe. A file that reaches the
// setting "Log.MaxBytes" (default 10485760) is moved to "<name>.old" and
// started again.
#pragma once

#include <cstdio>
#include <string>

#include "win32/ThreadAnnotations.h"

class LogHelper {
 public:
  static LogHelper* GetInstance();

  static constexpr const char* kFileName = "framework.log";
  static constexpr const char* kLogxFileName = "logx.log";

  // The folder must exist; an empty text turns logging off.
  void SetFolder(const std::wstring& folder);
  // Lines of a level below this one are dropped (0 keeps progress and
  // failures; WriteDebug writes only at 0 or below). Default 0.
  void SetLevel(int level);
  int GetLevel();

  // printf-style wide format with the wsprintfW rules (win32/WideFormat.h);
  // level 0 progress, 1 failure.
  void Write(int level, const wchar_t* format, ...);
  void WriteDebug(const std::wstring& text);

  // For LOGX.
  void WriteLogx(const std::wstring& text);

 private:
  LogHelper() = default;
  // The caller holds mutex_ and has seen folder_ set.
  void WriteLine(const char* fileName, const std::wstring& tag, const std::wstring& text)
      REQUIRES(mutex_);

  ostrel_platform::Mutex mutex_;           // also serialises every file write
  std::string folder_ GUARDED_BY(mutex_);  // UTF-8, ends with '/', empty = off
  int level_ GUARDED_BY(mutex_) = 0;
};

class LOGX {
 public:
  static void Write(const std::wstring& text);
};
