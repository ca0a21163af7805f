#include "win32/CodePage.h"

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "win32/Settings.h"

namespace ostrel_platform {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// wchar_t holds UTF-32 in host order.
static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide text is UTF-32");
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kUtf32 = "UTF-32LE";
#else
constexpr const char* kUtf32 = "UTF-32BE";
#endif

bool IsScalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void AppendUtf8(std::string& out, uint32_t c) {
  if (!IsScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Sizes out to in's length and copies in's leading ASCII characters into it
// unchanged (one code unit each way); returns how many there were. Most text
// on the HTTP road is ASCII throughout and needs nothing more.
template <typename Out, typename In>
size_t CopyAsciiPrefix(const In& in, Out& out) {
  out.resize(in.size());
  size_t i = 0;
  for (; i < in.size(); ++i) {
    const auto c = static_cast<std::make_unsigned_t<typename In::value_type>>(in[i]);
    if (c >= 0x80) break;
    out[i] = static_cast<typename Out::value_type>(c);
  }
  return i;
}

// Owns one conversion descriptor.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  // Back to the initial shift state, dropping whatever that would write.
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  // Back to the initial shift state, writing the bytes that takes, so that a
  // byte appended next is read in that state.
  void Flush(std::string& out) {
    char buf[64];
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, sizeof buf - dstLeft);
  }

 private:
  iconv_t cd_;
};

// What stands for a character the code page cannot hold. The UTF-8 form is
// raw bytes outside the code page, so the converter first returns to its
// initial state; '?' is written as the code page writes it.
void AppendUnmappable(Converter& cv, std::string& out, uint32_t c, Unmappable unmappable) {
  if (unmappable == Unmappable::kUtf8) {
    cv.Flush(out);
    AppendUtf8(out, c);
    return;
  }
  wchar_t mark = L'?';
  char* src = reinterpret_cast<char*>(&mark);
  size_t srcLeft = sizeof mark;
  char buf[16];
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  if (iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
    cv.Reset();
    out += '?';
    return;
  }
  out.append(buf, sizeof buf - dstLeft);
}

// Encodes text[0, n), all Unicode scalars, onto out. One character per
// call: the system's iconv writes nothing for some characters it cannot hold
// (the tag characters U+E0000-E007F in CP936 among them) and still reports
// success, and only a call per character shows which one it dropped.
void EncodeScalars(Converter& cv, const wchar_t* text, size_t n, Unmappable unmappable,
                   std::string& out) {
  char buf[64];
  for (size_t i = 0; i < n; ++i) {
    char* src = reinterpret_cast<char*>(const_cast<wchar_t*>(text + i));
    size_t srcLeft = sizeof(wchar_t);
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    const size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
    const size_t written = sizeof buf - dstLeft;
    if (r == static_cast<size_t>(-1) || srcLeft != 0 || written == 0) {
      // Not held (EILSEQ), or silently dropped: what the caller chose instead.
      // A scalar never encodes to more than the buffer, so E2BIG cannot occur.
      if (r == static_cast<size_t>(-1)) cv.Reset();
      AppendUnmappable(cv, out, static_cast<uint32_t>(text[i]), unmappable);
      continue;
    }
    out.append(buf, written);
  }
}

// "UTF-8", "UTF8" or "CP65001", in any case.
bool IsUtf8Charset(const char* charset) {
  if (charset == nullptr) return false;
  return strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0 ||
         strcasecmp(charset, "CP65001") == 0;
}

// The charset name of a code page number: 65001 is "UTF-8", n is "CPn".
std::string CodePageCharset(long long codePage) {
  if (codePage == 65001) return "UTF-8";
  return "CP" + std::to_string(codePage);
}

}  // namespace

std::wstring Utf8ToWide(std::string_view in) {
  std::wstring out;
  size_t i = CopyAsciiPrefix(in, out);
  if (i == in.size()) return out;
  out.resize(i);  // keeps the room for in.size() characters
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    int need;
    uint32_t c;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n || s[j] < lo || s[j] > hi) {
        ok = false;
        break;
      }
      c = (c << 6) | (s[j] & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    // A broken sequence resumes at the byte that broke it.
    out += ok ? static_cast<wchar_t>(c) : kReplacement;
    i = j;
  }
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  size_t i = CopyAsciiPrefix(text, out);
  if (i == text.size()) return out;
  out.resize(i);
  for (; i < text.size(); ++i) AppendUtf8(out, static_cast<uint32_t>(text[i]));
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  for (unsigned char c : bytes)
    // Each ill-formed part decodes to U+FFFD, whose bytes differ from it.
    if (c >= 0x80) return WideToUtf8(Utf8ToWide(bytes)) == bytes;
  return true;
}

std::optional<std::wstring> TryDecodeText(std::string_view bytes, const char* charset) {
  if (bytes.empty()) return std::wstring();
  if (charset == nullptr) return std::nullopt;
  if (IsUtf8Charset(charset)) return Utf8ToWide(bytes);
  Converter cv(kUtf32, charset);
  if (!cv.ok()) return std::nullopt;
  std::wstring out;
  out.reserve(bytes.size());
  char* src = const_cast<char*>(bytes.data());
  size_t srcLeft = bytes.size();
  wchar_t chunk[1024];
  while (srcLeft > 0) {
    char* dst = reinterpret_cast<char*>(chunk);
    size_t dstLeft = sizeof chunk;
    size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
    const int err = errno;
    out.append(chunk, (sizeof chunk - dstLeft) / sizeof(wchar_t));
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut off at the end: one byte becomes
    // U+FFFD.
    out += kReplacement;
    ++src;
    --srcLeft;
    cv.Reset();
  }
  return out;
}

std::optional<std::string> TryEncodeText(std::wstring_view text, const char* charset,
                                         Unmappable unmappable) {
  if (text.empty()) return std::string();
  if (charset == nullptr) return std::nullopt;
  if (IsUtf8Charset(charset)) return WideToUtf8(text);
  Converter cv(charset, kUtf32);
  if (!cv.ok()) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // iconv only sees runs of scalars; what else wide text may hold is ours
    // to replace.
    size_t end = i;
    while (end < text.size() && IsScalar(static_cast<uint32_t>(text[end]))) ++end;
    EncodeScalars(cv, text.data() + i, end - i, unmappable, out);
    if (end < text.size()) {
      AppendUnmappable(cv, out, static_cast<uint32_t>(text[end]), unmappable);
      ++end;
    }
    i = end;
  }
  cv.Flush(out);
  return out;
}

std::wstring DecodeText(std::string_view bytes, const char* charset) {
  if (auto text = TryDecodeText(bytes, charset)) return std::move(*text);
  std::wstring out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out += c < 0x80 ? static_cast<wchar_t>(c) : kReplacement;
  return out;
}

std::string EncodeText(std::wstring_view text, const char* charset, Unmappable unmappable) {
  if (auto bytes = TryEncodeText(text, charset, unmappable)) return std::move(*bytes);
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const auto c = static_cast<uint32_t>(w);
    if (c < 0x80)
      out += static_cast<char>(c);
    else if (unmappable == Unmappable::kUtf8)
      AppendUtf8(out, c);
    else
      out += '?';
  }
  return out;
}

std::string AnsiCharset() {
  long long cp = GetSettingInt(L"Code.AnsiCodePage", 936);
  if (cp <= 0 || cp > 99999) cp = 936;
  return CodePageCharset(cp);
}

std::wstring AnsiToWide(std::string_view bytes) {
  std::wstring out;
  if (CopyAsciiPrefix(bytes, out) == bytes.size()) return out;
  return DecodeText(bytes, AnsiCharset().c_str());
}

std::string WideToAnsi(std::wstring_view text, Unmappable unmappable) {
  std::string out;
  if (CopyAsciiPrefix(text, out) == text.size()) return out;
  return EncodeText(text, AnsiCharset().c_str(), unmappable);
}

}  // namespace ostrel_platform
