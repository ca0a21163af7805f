/*
 * Formats printf-style text for wide and narrow output with one template engine. FormatCore walks
 * the format, gathers each conversion's flags, width, precision and length, and passes them to an
 * Append helper, which reads the argument and adds its text. Numbers are rendered by the C
 * library's snprintf from a rebuilt format; strings and characters are converted and padded here.
 * The public functions differ only in how they cut the finished text, copy it out and report
 * failure. Argument types must match the format, since va_arg cannot check them.
 */
#include "win32/WideFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "win32/CodePage.h"

namespace {

// Width and precision beyond this are clamped: formats are the program's own,
// but a stray "%999999999d" must not allocate gigabytes.
constexpr int kMaxFieldWidth = 1 << 16;

// va_list travels by pointer to this wrapper so that each conversion consumes
// from one list, whatever va_list is on the target.
struct Args {
  va_list ap;
};

// For integers kLong, kWide and kNone all read a 32-bit int; they stay separate because they
// choose between wide and narrow for strings and characters.
enum class Length { kNone, kChar, kShort, kLong, kLongLong, kSize, kLongDouble, kWide };

// A width or precision of -1 means not given, which differs from 0: "%.0f" rounds to a whole
// number, while "%f" prints six decimals.
struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  Length length = Length::kNone;
};

// Bare "%s"/"%c" take the format's own character type and "%S"/"%C" the
// other one; 'h' (or "hh") asks for narrow and 'l' or 'w' for wide in both.
template <typename CharT>
bool WideArgument(CharT conv, const Conversion& s) {
  if (s.length == Length::kShort || s.length == Length::kChar) return false;
  if (s.length == Length::kLong || s.length == Length::kWide) return true;
  return (conv == 's' || conv == 'c') == (sizeof(CharT) == sizeof(wchar_t));
}

// Rebuilds a format for snprintf with the caller's length in place of the parsed one, because the
// value has been widened by then: "%08hX" becomes "%08llX". Flags must precede the width, or a '0'
// would be read as one of its digits.
std::string NumberFormat(const Conversion& s, const char* length, char conv) {
  std::string f = "%" + s.flags;
  if (s.width >= 0) f += std::to_string(s.width);
  if (s.precision >= 0) f += "." + std::to_string(s.precision);
  f += length;
  f += conv;
  return f;
}

template <typename... T>
std::string Snprintf(const std::string& format, T... value) {
  // Almost every number fits here; only wide fields take a second pass.
  char buf[128];
  int n = std::snprintf(buf, sizeof buf, format.c_str(), value...);
  // Zero is a valid length, not just a failure: "%.0d" with the value 0 prints nothing.
  if (n <= 0) return std::string();
  // n leaves out the terminator, so 127 characters still fit the buffer and 128 need the second
  // pass.
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), value...);
  out.resize(static_cast<size_t>(n));
  return out;
}

template <typename CharT>
void AppendAscii(std::basic_string<CharT>& out, const std::string& text) {
  for (char c : text) out.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
}

// Width is a minimum counted in output characters after conversion, and longer text is never cut:
// "%-5s" with "abc" gives "abc" and two blanks. The '0' flag has no effect here; text is padded
// with blanks.
template <typename CharT>
void AppendPadded(std::basic_string<CharT>& out, const std::basic_string<CharT>& text,
                  const Conversion& s) {
  size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
  bool left = s.flags.find('-') != std::string::npos;
  size_t pad = width > text.size() ? width - text.size() : 0;
  if (!left) out.append(pad, static_cast<CharT>(' '));
  out += text;
  if (left) out.append(pad, static_cast<CharT>(' '));
}

// Converts a string argument to the output's character type.
std::wstring ToOut(std::wstring_view s, wchar_t) { return std::wstring(s); }
// The unnamed second parameter is only a tag: callers pass CharT() to pick the output type, and
// the view's type picks the source.
std::wstring ToOut(std::string_view s, wchar_t) { return ostrel_platform::AnsiToWide(s); }
std::string ToOut(std::wstring_view s, char) { return ostrel_platform::WideToAnsi(s); }
std::string ToOut(std::string_view s, char) { return std::string(s); }

template <typename CharT, typename SrcT>
void AppendString(std::basic_string<CharT>& out, const SrcT* arg, const Conversion& s) {
  std::basic_string<CharT> text;
  if (!arg) {
    // Precision does not apply to this text: "%.3s" with a null argument still prints all six
    // characters.
    AppendAscii(text, "(null)");
  } else {
    std::basic_string_view<SrcT> src(arg);
    // Precision counts characters of the source, before conversion, while the width is applied to
    // the converted text.
    if (s.precision >= 0 && static_cast<size_t>(s.precision) < src.size())
      src = src.substr(0, static_cast<size_t>(s.precision));
    text = ToOut(src, CharT());
  }
  AppendPadded(out, text, s);
}

// Arguments shorter than int arrive promoted, so they are read as int and then narrowed: "%hd"
// with 65535 prints -1. Widening to long long keeps the sign and lets one "ll" format serve every
// length.
template <typename CharT>
void AppendSigned(std::basic_string<CharT>& out, const Conversion& s, char conv, Args* a) {
  long long v;
  switch (s.length) {
    case Length::kChar: v = static_cast<signed char>(va_arg(a->ap, int)); break;
    case Length::kShort: v = static_cast<short>(va_arg(a->ap, int)); break;
    case Length::kLongLong: v = va_arg(a->ap, long long); break;
    case Length::kSize: v = static_cast<long long>(va_arg(a->ap, intptr_t)); break;
    default: v = va_arg(a->ap, int); break;  // "l" is 32 bits, as on the original
  }
  AppendAscii(out, Snprintf(NumberFormat(s, "ll", conv), v));
}

// The value is narrowed to its own unsigned type before widening, so "%x" with -1 prints ffffffff
// and not sixteen digits, and "%hhX" with 0x1FF prints FF.
template <typename CharT>
void AppendUnsigned(std::basic_string<CharT>& out, const Conversion& s, char conv, Args* a) {
  unsigned long long v;
  switch (s.length) {
    case Length::kChar: v = static_cast<unsigned char>(va_arg(a->ap, unsigned int)); break;
    case Length::kShort: v = static_cast<unsigned short>(va_arg(a->ap, unsigned int)); break;
    case Length::kLongLong: v = va_arg(a->ap, unsigned long long); break;
    case Length::kSize: v = va_arg(a->ap, size_t); break;
    default: v = va_arg(a->ap, unsigned int); break;
  }
  AppendAscii(out, Snprintf(NumberFormat(s, "ll", conv), v));
}

// The length given to snprintf has to match the type read here. A float argument arrives as
// double, and "%lf" reads a double too.
template <typename CharT>
void AppendFloat(std::basic_string<CharT>& out, const Conversion& s, char conv, Args* a) {
  if (s.length == Length::kLongDouble) {
    long double v = va_arg(a->ap, long double);
    AppendAscii(out, Snprintf(NumberFormat(s, "L", conv), v));
  } else {
    double v = va_arg(a->ap, double);
    AppendAscii(out, Snprintf(NumberFormat(s, "", conv), v));
  }
}

// Moves p past the digits. Clamping after each digit keeps n far from overflow however long the
// number is. Without digits the result is 0, so "%.f" means precision 0.
template <typename CharT>
int ReadNumber(const CharT*& p) {
  long long n = 0;
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + (*p - '0');
    if (n > kMaxFieldWidth) n = kMaxFieldWidth;
    ++p;
  }
  return static_cast<int>(n);
}

// The formatting engine for both character types.
template <typename CharT>
std::basic_string<CharT> FormatCore(const CharT* fmt, Args* a) {
  std::basic_string<CharT> out;
  const CharT* p = fmt;
  while (*p) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    // Marks the '%' so that an unfinished or unknown conversion can be copied out as written.
    const CharT* start = p++;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    Conversion s;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
      // Repeated flags are dropped, which bounds the rebuilt format to five flag characters.
      if (s.flags.find(static_cast<char>(*p)) == std::string::npos)
        s.flags.push_back(static_cast<char>(*p));
      ++p;
    }
    if (*p == '*') {
      int w = va_arg(a->ap, int);
      if (w < 0) {
        if (s.flags.find('-') == std::string::npos) s.flags.push_back('-');
        // A negative '*' width means left-aligned: -8 becomes the '-' flag and width 8. INT32_MIN
        // has no positive counterpart in an int, so it takes the clamp value directly.
        w = w == INT32_MIN ? kMaxFieldWidth : -w;
      }
      s.width = std::min(w, kMaxFieldWidth);
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      s.width = ReadNumber(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        int pr = va_arg(a->ap, int);
        // A negative '*' precision counts as not given, as in C.
        s.precision = pr < 0 ? -1 : std::min(pr, kMaxFieldWidth);
        ++p;
      } else {
        s.precision = ReadNumber(p);
      }
    }
    // Length modifiers, the original's and C99's.
    if (*p == 'h') {
      ++p;
      s.length = Length::kShort;
      if (*p == 'h') {
        ++p;
        s.length = Length::kChar;
      }
    } else if (*p == 'l') {
      ++p;
      s.length = Length::kLong;
      if (*p == 'l') {
        ++p;
        s.length = Length::kLongLong;
      }
    } else if (*p == 'w') {
      ++p;
      s.length = Length::kWide;
    } else if (*p == 'L') {
      ++p;
      s.length = Length::kLongDouble;
    } else if (*p == 'q' || *p == 'j') {
      ++p;
      s.length = Length::kLongLong;
    } else if (*p == 'z' || *p == 't') {
      ++p;
      s.length = Length::kSize;
    } else if (*p == 'I') {
      // The tests run left to right and stop at the first mismatch, so a format ending after the
      // 'I' is not read past its terminator.
      if (p[1] == '6' && p[2] == '4') {
        p += 3;
        s.length = Length::kLongLong;
      } else if (p[1] == '3' && p[2] == '2') {
        p += 3;
        // An int is 32 bits already; unlike 'l', "I32" picks no string width.
        s.length = Length::kNone;
      } else {
        ++p;
        s.length = Length::kSize;
      }
    }
    const CharT conv = *p;
    if (conv == 0) {
      // A format that ends inside a conversion: keep the text as written.
      out.append(start, p);
      break;
    }
    ++p;
    switch (conv) {
      case 'd':
      case 'i':
        AppendSigned(out, s, static_cast<char>(conv), a);
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        AppendUnsigned(out, s, static_cast<char>(conv), a);
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        AppendFloat(out, s, static_cast<char>(conv), a);
        break;
      case 's':
      case 'S': {
        // The two branches read different pointer types from the list, so this choice must agree
        // with what the caller passed.
        if (WideArgument(conv, s))
          AppendString(out, va_arg(a->ap, const wchar_t*), s);
        else
          AppendString(out, va_arg(a->ap, const char*), s);
        break;
      }
      case 'c':
      case 'C': {
        if (WideArgument(conv, s)) {
          // Character arguments are promoted when passed, hence wint_t here and int in the narrow
          // branch. The explicit view length of 1 keeps even a zero character, which a terminated
          // string would lose.
          wchar_t c[2] = {static_cast<wchar_t>(va_arg(a->ap, wint_t)), 0};
          std::wstring_view v(c, 1);
          AppendPadded(out, ToOut(v, CharT()), s);
        } else {
          char c[2] = {static_cast<char>(va_arg(a->ap, int)), 0};
          std::string_view v(c, 1);
          AppendPadded(out, ToOut(v, CharT()), s);
        }
        break;
      }
      case 'p': {
        const void* v = va_arg(a->ap, const void*);
        // Prints upper-case hex without a prefix, zero-filled to the pointer's size: with 8-byte
        // pointers 0x1234 gives 0000000000001234. The parsed flags, width and precision are not
        // used.
        AppendAscii(out, Snprintf("%0*llX", static_cast<int>(2 * sizeof(void*)),
                                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v))));
        break;
      }
      case 'n':
        // Writing through the argument is not supported; skip it.
        (void)va_arg(a->ap, void*);
        break;
      default:
        // p is already past the conversion character, so "%y" is copied whole. No argument is
        // consumed for it, apart from those a '*' took.
        out.append(start, p);
        break;
    }
  }
  return out;
}

// The whole text; empty for a null format. Reads a copy of ap, so the
// caller's list is untouched.
template <typename CharT>
std::basic_string<CharT> FormatText(const CharT* fmt, va_list ap) {
  if (!fmt) return std::basic_string<CharT>();
  Args a;
  va_copy(a.ap, ap);
  std::basic_string<CharT> s = FormatCore(fmt, &a);
  va_end(a.ap);
  return s;
}

// The buffer must have room for n + 1 characters, and n must not exceed the text's length; callers
// work out both limits.
template <typename CharT>
int CopyOut(CharT* buffer, const std::basic_string<CharT>& text, size_t n) {
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// vswprintf_s and vsprintf_s: the whole text, or an empty buffer and -1.
template <typename CharT>
int FormatWhole(CharT* buffer, size_t size, const CharT* format, va_list args) {
  if (!buffer || size == 0) return -1;
  std::basic_string<CharT> text = FormatText(format, args);
  // A null format also yields an empty text, so it is tested separately to be reported as -1
  // rather than as a successful length of 0.
  if (!format || text.size() + 1 > size) {
    buffer[0] = 0;
    return -1;
  }
  return CopyOut(buffer, text, text.size());
}

}  // namespace

int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args) {
  if (!out) return 0;
  std::wstring text = FormatText(format, args);
  // out has no size parameter, so the caller must provide room for the text, up to 1024 characters
  // with the terminator. A null format writes an empty string and returns 0.
  return CopyOut(out, text, std::min(text.size(), kWsprintfMaxChars - 1));
}

int wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(out, format, args);
  va_end(args);
  return n;
}

// Formats the whole text just to measure it. The result leaves out the terminator, so a buffer
// needs one more; args is not consumed and can be passed on to the formatting call that follows.
int _vscwprintf(const wchar_t* format, va_list args) {
  if (!format) return -1;
  return static_cast<int>(FormatText(format, args).size());
}

int _vsnwprintf_s(wchar_t* buffer, size_t size, size_t count, const wchar_t* format,
                  va_list args) {
  if (!buffer || size == 0) return -1;
  if (!format) {
    buffer[0] = 0;
    return -1;
  }
  std::wstring text = FormatText(format, args);
  // With size 5 and the text "abcdefg", _TRUNCATE stores "abcd" and a count of 2 stores "ab", both
  // returning -1. A count of 5 or more, other than _TRUNCATE, goes on to the whole-text check
  // below and leaves the buffer empty.
  if (count == _TRUNCATE || count < size) {
    // _TRUNCATE is the largest size_t, so either way the cut is the smaller limit.
    size_t n = std::min({text.size(), count, size - 1});
    CopyOut(buffer, text, n);
    return n < text.size() ? -1 : static_cast<int>(n);
  }
  if (text.size() + 1 > size) {
    buffer[0] = 0;
    return -1;
  }
  // Here count is at least size and the text is shorter than size, so count cannot cut it.
  return CopyOut(buffer, text, text.size());
}

int vswprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, va_list args) {
  return FormatWhole(buffer, size, format, args);
}

int swprintf_s(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf_s(buffer, size, format, args);
  va_end(args);
  return n;
}

int vsprintf_s(char* buffer, size_t size, const char* format, va_list args) {
  return FormatWhole(buffer, size, format, args);
}

int sprintf_s(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsprintf_s(buffer, size, format, args);
  va_end(args);
  return n;
}

std::wstring VFormatW(const wchar_t* format, va_list args) {
  std::wstring text = FormatText(format, args);
  // Only the returned string is cut; the full text is built first, so a long argument still costs
  // its full length in memory.
  if (text.size() > kWsprintfMaxChars - 1) text.resize(kWsprintfMaxChars - 1);
  return text;
}

std::wstring FormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = VFormatW(format, args);
  va_end(args);
  return text;
}

std::wstring FormatWideUncut(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = FormatText(format, args);
  va_end(args);
  return text;
}

// Wide arguments reach the result through WideToAnsi, so the returned bytes are in the ANSI code
// page.
std::string FormatNarrow(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  return text;
}
