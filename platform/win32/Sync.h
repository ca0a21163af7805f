// Critical sections, events and waits.
//
// Covers: InitializeCriticalSection, EnterCriticalSection, TryEnterCriticalSection,
// LeaveCriticalSection, DeleteCriticalSection (recursive: the owning thread may
// enter again and leaves as often as it entered); CreateEventW (manual and
// automatic reset, initial state; names are ignored, every event is private
// to the process), SetEvent, ResetEvent, CloseHandle, WaitForSingleObject and
// WaitForMultipleObjects (wait-any and wait-all) with a time-out in
// milliseconds or INFINITE.
//
// Unlike the original, a CRITICAL_SECTION is usable from its construction and
// cannot be copied; InitializeCriticalSection and DeleteCriticalSection are
// kept for the callers' symmetry. Handles are never reused within a process,
// so a stale handle fails instead of reaching another object.
#pragma once

#include <mutex>

#include "win32/WinTypes.h"

struct CRITICAL_SECTION {
  CRITICAL_SECTION() = default;
  CRITICAL_SECTION(const CRITICAL_SECTION&) = delete;
  CRITICAL_SECTION& operator=(const CRITICAL_SECTION&) = delete;
  std::recursive_mutex mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);

using LPSECURITY_ATTRIBUTES = void*;

constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Returns null on failure.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Closing a handle another thread waits on leaves that wait running until the
// event is signalled through another copy or the time-out ends it.
BOOL CloseHandle(HANDLE handle);

// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for an unknown handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Wait-any returns WAIT_OBJECT_0 + the lowest signalled index; wait-all
// returns WAIT_OBJECT_0 once all are signalled at the same moment (automatic
// events are reset only then). WAIT_FAILED for a count of 0, more than
// MAXIMUM_WAIT_OBJECTS, a null array or an unknown handle.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds);
