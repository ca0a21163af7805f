/*
 * Appends text lines to two log files in one folder. The public writers take the mutex, apply
 * their own filter and call WriteLine, which adds the time and thread, moves a full file aside and
 * appends the bytes. Holding the mutex throughout keeps lines whole and stops two threads of the
 * process from moving a file at once.
 */
#include "framework/LogHelper.h"

#include <cstdarg>
#include <filesystem>
#include <system_error>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "win32/Kernel.h"
#include "win32/Settings.h"
#include "win32/WideFormat.h"

LogHelper* LogHelper::GetInstance() {
  static LogHelper* log = new LogHelper;  // never destroyed: workers may log at exit
  return log;
}

void LogHelper::SetFolder(const std::wstring& folder) {
  std::string native = folder.empty() ? std::string() : CFileOperation::ToNativePath(folder);
  // WriteLine joins folder and file name directly, so the separator must be there.
  if (!native.empty() && native.back() != '/') native.push_back('/');
  ostrel_platform::MutexLock g(mutex_);
  folder_ = std::move(native);
}

void LogHelper::SetLevel(int level) {
  ostrel_platform::MutexLock g(mutex_);
  level_ = level;
}

int LogHelper::GetLevel() {
  ostrel_platform::MutexLock g(mutex_);
  return level_;
}

void LogHelper::Write(int level, const wchar_t* format, ...) {
  if (!format) return;
  // One lock for the check and the line: a dropped line costs no formatting.
  ostrel_platform::MutexLock g(mutex_);
  if (level < level_ || folder_.empty()) return;
  va_list args;
  va_start(args, format);
  std::wstring text = VFormatW(format, args);
  va_end(args);
  WriteLine(kFileName, std::to_wstring(level), text);
}

void LogHelper::WriteDebug(const std::wstring& text) {
  ostrel_platform::MutexLock g(mutex_);
  if (level_ > 0 || folder_.empty()) return;
  WriteLine(kFileName, L"D", text);
}

void LogHelper::WriteLogx(const std::wstring& text) {
  ostrel_platform::MutexLock g(mutex_);
  // LOGX lines ignore the level; just the folder decides.
  if (folder_.empty()) return;
  WriteLine(kLogxFileName, L"X", text);
}

void LogHelper::WriteLine(const char* fileName, const std::wstring& tag,
                          const std::wstring& text) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::wstring line = FormatW(L"%04u-%02u-%02u %02u:%02u:%02u.%03u [%s] [%u] ", t.wYear, t.wMonth,
                              t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                              tag.c_str(), GetCurrentThreadId());
  std::string bytes = CCodeOperation::UnicodeToUTF_8(line + text + L"\n");
  // 10 << 20 is 10485760 bytes. The setting is looked up for each line, so a change applies from
  // the next one.
  const long long maxBytes = ostrel_platform::GetSettingInt(L"Log.MaxBytes", 10ll << 20);
  const std::string path = folder_ + fileName;
  std::error_code ec;
  // The size is checked before the append, so a file may pass the limit by its last line. A file
  // that does not exist yet sets ec and skips the move.
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && static_cast<long long>(size) >= maxBytes)
    std::filesystem::rename(path, path + ".old", ec);
  // Append mode creates the file if needed, and a failed move just lets the old file grow. When it
  // cannot be opened the line is dropped without an error.
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

void LOGX::Write(const std::wstring& text) { LogHelper::GetInstance()->WriteLogx(text); }
