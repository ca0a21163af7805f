#include "common/CCodeOperation.h"

#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <strings.h>

#include <cstring>
#include <string>

#include "win32/Settings.h"

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsUtf8Name(const char* cp) {
  return strcasecmp(cp, "UTF-8") == 0 || strcasecmp(cp, "UTF8") == 0 ||
         strcasecmp(cp, "CP65001") == 0;
}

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

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF). Each
// maximal ill-formed subsequence becomes one U+FFFD, as browsers do.
std::wstring DecodeUtf8(const std::string& in) {
  std::wstring out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  size_t i = 0;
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
    if (!ok) {
      out += kReplacement;
      i = j;  // resume at the byte that broke the sequence
      continue;
    }
    out += static_cast<wchar_t>(c);
    i = j;
  }
  return out;
}

std::string EncodeUtf8(const std::wstring& in) {
  std::string out;
  out.reserve(in.size());
  for (wchar_t w : in) AppendUtf8(out, static_cast<uint32_t>(w));
  return out;
}

// RAII over one iconv descriptor.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

// UTF-32 in host order is what wchar_t holds here.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kUtf32 = "UTF-32LE";
#else
constexpr const char* kUtf32 = "UTF-32BE";
#endif

std::wstring DecodeWithIconv(const std::string& in, const char* cp, bool* known) {
  std::wstring out;
  Iconv cv(kUtf32, cp);
  *known = cv.ok();
  if (!cv.ok()) return out;
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[4096];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
    int err = errno;
    size_t produced = (sizeof buf - dstLeft) / sizeof(uint32_t);
    for (size_t k = 0; k < produced; ++k) {
      uint32_t c;
      std::memcpy(&c, buf + k * sizeof c, sizeof c);
      out += static_cast<wchar_t>(c);
    }
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    // EILSEQ or EINVAL (cut off at the end): one byte becomes U+FFFD.
    out += kReplacement;
    ++src;
    --srcLeft;
    cv.reset();
  }
  return out;
}

std::string EncodeWithIconv(const std::wstring& in, const char* cp, bool* known) {
  std::string out;
  Iconv cv(cp, kUtf32);
  *known = cv.ok();
  if (!cv.ok()) return out;
  std::u32string units;
  units.reserve(in.size());
  for (wchar_t w : in) {
    auto c = static_cast<uint32_t>(w);
    units += IsScalar(c) ? c : static_cast<uint32_t>('?');
  }
  char* src = reinterpret_cast<char*>(units.data());
  size_t srcLeft = units.size() * sizeof(char32_t);
  char buf[4096];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
    int err = errno;
    out.append(buf, sizeof buf - dstLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    // A character the code page cannot hold.
    out += '?';
    src += sizeof(char32_t);
    srcLeft = srcLeft >= sizeof(char32_t) ? srcLeft - sizeof(char32_t) : 0;
    cv.reset();
  }
  // Flush any shift state.
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  iconv(cv.get(), nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, sizeof buf - dstLeft);
  return out;
}

std::string AnsiCodePage() {
  long long cp = ostrel_platform::GetSettingInt(L"Code.AnsiCodePage", 936);
  if (cp == 65001) return "UTF-8";
  if (cp <= 0 || cp > 99999) cp = 936;
  return "CP" + std::to_string(cp);
}

}  // namespace

std::wstring CCodeOperation::CodePageToUnicode(const std::string& bytes, const char* codePage) {
  if (IsUtf8Name(codePage)) return DecodeUtf8(bytes);
  bool known = false;
  return DecodeWithIconv(bytes, codePage, &known);
}

std::string CCodeOperation::UnicodeToCodePage(const std::wstring& text, const char* codePage) {
  if (IsUtf8Name(codePage)) return EncodeUtf8(text);
  bool known = false;
  return EncodeWithIconv(text, codePage, &known);
}

std::string CCodeOperation::Convert(const std::string& bytes, const char* from, const char* to) {
  return UnicodeToCodePage(CodePageToUnicode(bytes, from), to);
}

std::string CCodeOperation::UnicodeToUTF_8(const std::wstring& text) { return EncodeUtf8(text); }
std::wstring CCodeOperation::UTF_8ToUnicode(const std::string& bytes) { return DecodeUtf8(bytes); }

std::string CCodeOperation::UnicodeToGB2312(const std::wstring& text) {
  return UnicodeToCodePage(text, "CP936");
}
std::wstring CCodeOperation::GB2312ToUnicode(const std::string& bytes) {
  return CodePageToUnicode(bytes, "CP936");
}
std::string CCodeOperation::UTF_8ToGB2312(const std::string& bytes) {
  return UnicodeToGB2312(DecodeUtf8(bytes));
}
std::string CCodeOperation::GB2312ToUTF_8(const std::string& bytes) {
  return EncodeUtf8(GB2312ToUnicode(bytes));
}

std::string CCodeOperation::WstringToString(const std::wstring& text) {
  return UnicodeToCodePage(text, AnsiCodePage().c_str());
}
std::wstring CCodeOperation::StringToWstring(const std::string& bytes) {
  return CodePageToUnicode(bytes, AnsiCodePage().c_str());
}

std::wstring CCodeOperation::IntToWString(int value) { return std::to_wstring(value); }
