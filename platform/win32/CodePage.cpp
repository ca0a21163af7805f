#include "win32/CodePage.h"

#include <cerrno>
#include <iconv.h>

#include "win32/Settings.h"

namespace ostrel_platform {
namespace {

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

 private:
  iconv_t cd_;
};

}  // namespace

std::wstring DecodeText(std::string_view bytes, const char* charset) {
  std::wstring out;
  if (bytes.empty()) return out;
  Converter conv("WCHAR_T", charset);
  if (!conv.ok()) {
    // Unknown charset: keep ASCII, mark the rest.
    for (unsigned char c : bytes) out.push_back(c < 0x80 ? static_cast<wchar_t>(c) : L'\uFFFD');
    return out;
  }
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  wchar_t chunk[256];
  while (inLeft > 0) {
    char* outp = reinterpret_cast<char*>(chunk);
    size_t outLeft = sizeof(chunk);
    size_t r = iconv(conv.get(), &in, &inLeft, &outp, &outLeft);
    out.append(chunk, (sizeof(chunk) - outLeft) / sizeof(wchar_t));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or a sequence cut at the end: one replacement, skip one byte.
      out.push_back(L'\uFFFD');
      ++in;
      --inLeft;
      iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string EncodeText(std::wstring_view text, const char* charset) {
  std::string out;
  if (text.empty()) return out;
  Converter conv(charset, "WCHAR_T");
  if (!conv.ok()) {
    for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
  size_t inLeft = text.size() * sizeof(wchar_t);
  char chunk[512];
  while (inLeft > 0) {
    char* outp = chunk;
    size_t outLeft = sizeof(chunk);
    size_t r = iconv(conv.get(), &in, &inLeft, &outp, &outLeft);
    out.append(chunk, sizeof(chunk) - outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      out.push_back('?');
      in += sizeof(wchar_t);
      inLeft = inLeft >= sizeof(wchar_t) ? inLeft - sizeof(wchar_t) : 0;
      iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string AnsiCharset() {
  long long cp = GetSettingInt(L"Code.AnsiCodePage", 936);
  if (cp == 65001) return "UTF-8";
  if (cp <= 0 || cp > 99999) cp = 936;
  return "CP" + std::to_string(cp);
}

std::wstring AnsiToWide(std::string_view bytes) {
  bool ascii = true;
  for (unsigned char c : bytes) ascii = ascii && c < 0x80;
  if (ascii) return std::wstring(bytes.begin(), bytes.end());
  return DecodeText(bytes, AnsiCharset().c_str());
}

std::string WideToAnsi(std::wstring_view text) {
  bool ascii = true;
  for (wchar_t c : text) ascii = ascii && c >= 0 && c < 0x80;
  if (ascii) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) out.push_back(static_cast<char>(c));
    return out;
  }
  return EncodeText(text, AnsiCharset().c_str());
}

}  // namespace ostrel_platform
