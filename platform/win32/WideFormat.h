// printf-style formatting with the original platform's rules.
//
// Wide formats: "%s" takes a wide string and "%S" a narrow one ("%ls"/"%ws"
// wide, "%hs" narrow in both); "%c" a wide and "%C" a narrow character.
// Narrow formats: "%s" narrow, "%S" wide. Narrow text crosses to wide (and
// back) with the ANSI code page (setting "Code.AnsiCodePage", default 936).
// Integers: "%d %i %u %x %X %o" with the flags "-+ #0", width, precision and
// '*'; "h" short, "l" 32-bit (long is 32 bits on the original, so pass
// LONG/DWORD values), "ll"/"I64" 64-bit, "I32" 32-bit, "I"/"z" size_t.
// Floating point "%f %e %g %E %G" (double), "%p", "%%". A null string prints
// "(null)". "%n" is not supported: its argument is consumed and nothing is
// written. An unknown conversion is copied as it stands.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "win32/WinTypes.h"

// wsprintfW and FormatW keep at most this many characters including the
// terminator (so at most 1023 characters of text).
constexpr size_t kWsprintfMaxChars = 1024;

#ifndef _TRUNCATE
#define _TRUNCATE (static_cast<size_t>(-1))
#endif

// Writes at most kWsprintfMaxChars (with the terminator) to out; returns the
// number of characters written, without the terminator.
int wsprintfW(LPWSTR out, LPCWSTR format, ...);
int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args);

// The whole text that the format gives, no cut; -1 for a null format.
int _vscwprintf(const wchar_t* format, va_list args);
// count == _TRUNCATE: as much as fits in size - 1, -1 when cut. Otherwise at
// most count characters (-1 when cut to count); a text that does not fit in
// size leaves an empty buffer and returns -1.
int _vsnwprintf_s(wchar_t* buffer, size_t size, size_t count, const wchar_t* format,
                  va_list args);
// The whole text must fit in size (with the terminator); otherwise the buffer
// is left empty and -1 is returned.
int swprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, va_list args);
int vsprintf_s(char* buffer, size_t size, const char* format, va_list args);
int sprintf_s(char* buffer, size_t size, const char* format, ...);

template <size_t N>
int swprintf_s(wchar_t (&buffer)[N], const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf_s(buffer, N, format, args);
  va_end(args);
  return n;
}

template <size_t N>
int sprintf_s(char (&buffer)[N], const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsprintf_s(buffer, N, format, args);
  va_end(args);
  return n;
}

// Our own callers: the wsprintfW text as a string (same rules and cut).
std::wstring FormatW(const wchar_t* format, ...);
std::wstring VFormatW(const wchar_t* format, va_list args);
// The whole text, no cut (narrow rules for a narrow format).
std::wstring FormatWideUncut(const wchar_t* format, ...);
std::string FormatNarrow(const char* format, ...);
