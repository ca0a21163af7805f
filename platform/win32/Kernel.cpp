/*
 * Serves time, sleep, thread-id and executable-path calls from the C++ clocks and Linux system
 * interfaces. Tick counts read the steady clock, so setting the system date does not move them,
 * while local time reads the system clock. No state is kept between calls.
 */
#include "win32/Kernel.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <sys/syscall.h>

#include "win32/CodePage.h"

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

unsigned long long GetTickCount64() {
  using namespace std::chrono;
  return static_cast<unsigned long long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The cast keeps the low 32 bits; a DWORD subtraction stays right across one wrap, as 5 -
// 0xFFFFFFFB gives 10.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  std::tm tm{};
  localtime_r(&secs, &tm);
  time->wYear = static_cast<WORD>(tm.tm_year + 1900);
  time->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  time->wDay = static_cast<WORD>(tm.tm_mday);
  time->wHour = static_cast<WORD>(tm.tm_hour);
  time->wMinute = static_cast<WORD>(tm.tm_min);
  time->wSecond = static_cast<WORD>(tm.tm_sec);
  time->wMilliseconds = static_cast<WORD>(ms);
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr || !fileName || size == 0) return 0;
  std::string path(4096, '\0');
  for (;;) {
    // readlink neither terminates the text nor reports a cut, so a result that fills the buffer is
    // read again with twice the room.
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return 0;
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      break;
    }
    if (path.size() >= (1u << 20)) return 0;
    path.resize(path.size() * 2);
  }
  std::wstring wide = ostrel_platform::Utf8ToWide(path);
  // size includes the terminator: a path of 10 characters needs 11, and size 10 stores 9 and
  // returns 10.
  if (wide.size() + 1 > size) {
    wide.copy(fileName, size - 1);
    fileName[size - 1] = 0;
    return size;
  }
  wide.copy(fileName, wide.size());
  fileName[wide.size()] = 0;
  return static_cast<DWORD>(wide.size());
}
