// Time, sleeping and the executable's path.
//
// Covers: Sleep, GetTickCount (milliseconds of a monotonic clock, wrapping at
// 2^32 like the original), GetLocalTime (SYSTEMTIME in the process's local
// time zone), GetModuleFileNameW for the running executable (a null module;
// the path is the real path of this process's executable, decoded from
// UTF-8, with '/' separators as the file system has them), GetCurrentThreadId.
#pragma once

#include "win32/WinTypes.h"

using HMODULE = void*;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

void Sleep(DWORD milliseconds);
DWORD GetTickCount();
unsigned long long GetTickCount64();
void GetLocalTime(LPSYSTEMTIME time);
DWORD GetCurrentThreadId();

// Copies at most size - 1 characters and a terminator. Returns the length
// copied, or size when the path was cut; 0 for a module other than null or
// when the path cannot be read.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
