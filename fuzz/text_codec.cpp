// Text conversions, the Base64 decoder, version texts and the DES file
// cipher over arbitrary bytes. Decoders only ever yield Unicode scalar
// values; valid UTF-8 and everything the code page can hold survive a round
// trip; the Base64 decoder writes exactly the length it announced (into a
// heap block of that size, so the address checker sees any byte past it) and
// reads back what a plain encoder wrote; version comparison is a total
// order; the cipher gives back what it enciphered and never more plain text
// than the cipher text can hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "common/CVersion.h"
#include "common/CVxBase64.h"
#include "support/PlainBase64.h"

namespace {

using ostrel_fuzz::Require;

bool IsScalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

bool AllScalars(const std::wstring& w) {
  for (wchar_t c : w)
    if (!IsScalar(static_cast<uint32_t>(c))) return false;
  return true;
}

// Well-formed UTF-8: decodes each sequence, then rejects overlong forms,
// surrogates and values past U+10FFFF.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t c = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || !IsScalar(c)) return false;
    i += len;
  }
  return true;
}

void CheckUtf8(const std::string& bytes, const std::wstring& raw) {
  const std::wstring wide = CCodeOperation::UTF_8ToUnicode(bytes);
  Require(AllScalars(wide));
  Require(wide.size() <= bytes.size());
  const std::string back = CCodeOperation::UnicodeToUTF_8(wide);
  Require(ValidUtf8(back));
  Require(CCodeOperation::UTF_8ToUnicode(back) == wide);
  if (ValidUtf8(bytes)) Require(back == bytes);

  // Wide text no decoder made: every unit becomes some valid UTF-8.
  Require(ValidUtf8(CCodeOperation::UnicodeToUTF_8(raw)));
}

void CheckGb(const std::string& bytes, const std::wstring& raw) {
  const std::wstring wide = CCodeOperation::GB2312ToUnicode(bytes);
  Require(AllScalars(wide));
  Require(wide.size() <= bytes.size());
  const std::wstring again = CCodeOperation::GB2312ToUnicode(CCodeOperation::UnicodeToGB2312(wide));
  if (wide.find(L'\uFFFD') == std::wstring::npos) Require(again == wide);

  // From UTF-8: each character comes back as itself or as one '?'.
  const std::wstring fromUtf8 = CCodeOperation::UTF_8ToUnicode(bytes);
  const std::wstring viaGb = CCodeOperation::GB2312ToUnicode(CCodeOperation::UTF_8ToGB2312(bytes));
  Require(viaGb.size() == fromUtf8.size());
  for (size_t i = 0; i < viaGb.size(); ++i) Require(viaGb[i] == fromUtf8[i] || viaGb[i] == L'?');
  Require(ValidUtf8(CCodeOperation::GB2312ToUTF_8(bytes)));

  (void)CCodeOperation::GB2312ToUnicode(CCodeOperation::UnicodeToGB2312(raw));
}

std::string Decode64(const std::string& coded) {
  const int len = CVxBase64::Base64decode_len(coded);
  Require(len >= 0);
  // Exactly len bytes: one more would hide a write past the announced end.
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(len)]);
  Require(CVxBase64::Base64decode(out.get(), coded) == len);
  return std::string(out.get(), static_cast<size_t>(len));
}

void CheckBase64(const std::string& bytes) {
  (void)Decode64(bytes);
  const std::string coded = ostrel_test::PlainBase64(bytes);
  Require(Decode64(coded) == bytes);
  // Line breaks and blanks inside the text are skipped.
  std::string wrapped;
  for (size_t i = 0; i < coded.size(); ++i) {
    if (i && i % 7 == 0) wrapped += (i % 2) ? "\r\n" : " \t";
    wrapped += coded[i];
  }
  Require(Decode64(wrapped) == bytes);
}

int Sign(int v) { return (v > 0) - (v < 0); }

void CheckVersions(const std::string& bytes) {
  // Three texts, split at the first two line feeds.
  const size_t a = bytes.find('\n');
  const size_t b = a == std::string::npos ? a : bytes.find('\n', a + 1);
  const std::string texts[3] = {
      bytes.substr(0, a),
      a == std::string::npos ? "" : bytes.substr(a + 1, b == std::string::npos ? b : b - a - 1),
      b == std::string::npos ? "0" : bytes.substr(b + 1)};
  (void)CVersion(bytes).ToString();  // the whole input, line feeds and all
  CVersion v[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = CVersion(texts[i]);
    for (int p : v[i].Parts()) Require(p >= 0);
    Require(CVersion(v[i].ToString()).Parts() == v[i].Parts());
    Require(CVersion(CCodeOperation::UTF_8ToUnicode(texts[i])).Parts() == v[i].Parts());
    Require(CCodeOperation::UnicodeToUTF_8(v[i].ToStringW()) == v[i].ToString());
    Require(v[i].CompareTo(v[i]) == 0);
    // A missing part counts as 0.
    Require(CVersion(v[i].ToString() + (v[i].IsEmpty() ? "0" : ".0")).CompareTo(v[i]) == 0);
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int c = v[i].CompareTo(v[j]);
      Require(c == -1 || c == 0 || c == 1);
      Require(c == -v[j].CompareTo(v[i]));
      Require(c == Sign(v[i].CompareTo(texts[j])));
      for (int k = 0; k < 3; ++k)
        if (c <= 0 && v[j].CompareTo(v[k]) <= 0) Require(v[i].CompareTo(v[k]) <= 0);
    }
  }
}

void CheckDes(const std::string& bytes) {
  static const std::string kKey = "fuzz-key";  // the cipher takes 8-byte keys
  // Cipher text is 8 bytes of IV and then whole 8-byte blocks, the last one
  // holding 1 to 8 bytes of padding.
  const std::string plain = CStrOperation::DecryptDes(bytes, kKey);
  Require(plain.empty() || plain.size() + 9 <= bytes.size());
  Require(CStrOperation::DecryptDes(CStrOperation::EncryptDes(bytes, kKey), kKey) == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::wstring raw(size / sizeof(wchar_t), L'\0');
  std::memcpy(raw.data(), data, raw.size() * sizeof(wchar_t));
  CheckUtf8(bytes, raw);
  CheckGb(bytes, raw);
  CheckBase64(bytes);
  CheckVersions(bytes);
  CheckDes(bytes);
  return 0;
}
