/*
 * Implements the string helpers, mostly as thin public wrappers over templates that serve narrow
 * and wide text alike. Narrow case mapping touches ASCII letters only, while wide text goes
 * through towlower and so follows the C locale in force. Digest, Base64 and DES functions treat
 * std::string as raw bytes and hand the work to Md5, OpenSSL, CVxBase64 and DesCipher. Failures
 * there come back as an empty string, with no separate error code.
 */
#include "common/CStrOperation.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cwctype>

#include "common/CVxBase64.h"
#include "common/DesCipher.h"
#include "common/Md5.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

template <class S>
S ReplaceAll(S src, const S& from, const S& to) {
  // An empty pattern would match at pos without moving it, and the loop would never end.
  if (from.empty()) return src;
  S out;
  size_t pos = 0;
  for (;;) {
    size_t hit = src.find(from, pos);
    if (hit == S::npos) break;
    out.append(src, pos, hit - pos);
    out += to;
    // Continuing after the match means replaced text is not searched and matches do not overlap:
    // "aaa" with "aa" to "b" gives "ba".
    pos = hit + from.size();
  }
  out.append(src, pos, S::npos);
  return out;
}

template <class S>
S TrimLeft(S src, const S& chars) {
  // When every character is in `chars` the search gives npos, and erasing npos characters empties
  // the text.
  src.erase(0, src.find_first_not_of(chars));
  return src;
}

template <class S>
S TrimRight(S src, const S& chars) {
  size_t last = src.find_last_not_of(chars);
  // For "ab  " last is 1, so erasing starts at 2; npos means that nothing is kept.
  src.erase(last == S::npos ? 0 : last + 1);
  return src;
}

template <class S>
bool StartsWith(const S& text, const S& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

template <class S>
std::vector<S> Split(const S& text, const S& sep, bool keepEmpty) {
  std::vector<S> parts;
  // Handled apart because an empty separator would be found at the same place forever.
  if (sep.empty()) {
    if (keepEmpty || !text.empty()) parts.push_back(text);
    return parts;
  }
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(sep, pos);
    S piece = text.substr(pos, hit == S::npos ? S::npos : hit - pos);
    if (keepEmpty || !piece.empty()) parts.push_back(piece);
    // The test comes after the push so that the tail is kept too: "a,b," gives "a", "b" and, with
    // keepEmpty, a final empty piece. Empty text gives one empty piece or none.
    if (hit == S::npos) break;
    pos = hit + sep.size();
  }
  return parts;
}

}  // namespace

std::string CStrOperation::Int2string(int value) { return std::to_string(value); }
std::wstring CStrOperation::IntToWString(int value) { return std::to_wstring(value); }
std::wstring CStrOperation::Int64ToWString(long long value) { return std::to_wstring(value); }

int CStrOperation::CompareUnCase(const std::wstring& a, const std::wstring& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    wint_t x = std::towlower(static_cast<wint_t>(a[i]));
    wint_t y = std::towlower(static_cast<wint_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With the common part equal, the shorter text sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CStrOperation::CompareUnCase(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned so that bytes from 0x80 up sort after ASCII whether or not char is
    // signed. CaseInsensitiveLess in CNetOperation relies on this order.
    auto x = static_cast<unsigned char>(LowerAscii(a[i]));
    auto y = static_cast<unsigned char>(LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string CStrOperation::Replace(std::string src, const std::string& from, const std::string& to) {
  return ReplaceAll(std::move(src), from, to);
}
std::wstring CStrOperation::ReplaceW(std::wstring src, const std::wstring& from,
                                     const std::wstring& to) {
  return ReplaceAll(std::move(src), from, to);
}

std::string CStrOperation::trimLeft(std::string src, const std::string& chars) {
  return TrimLeft(std::move(src), chars);
}
std::string CStrOperation::trimRight(std::string src, const std::string& chars) {
  return TrimRight(std::move(src), chars);
}
std::wstring CStrOperation::trimLeftW(std::wstring src, const std::wstring& chars) {
  return TrimLeft(std::move(src), chars);
}
std::wstring CStrOperation::trimRightW(std::wstring src, const std::wstring& chars) {
  return TrimRight(std::move(src), chars);
}
std::string CStrOperation::trim(std::string src, const std::string& chars) {
  // Either order gives the same result; cutting the right end first leaves less to shift when the
  // left is erased.
  return TrimLeft(TrimRight(std::move(src), chars), chars);
}
std::wstring CStrOperation::trimW(std::wstring src, const std::wstring& chars) {
  return TrimLeft(TrimRight(std::move(src), chars), chars);
}

std::string CStrOperation::toLower(std::string src) {
  for (char& c : src) c = LowerAscii(c);
  return src;
}
std::wstring CStrOperation::toLowerW(std::wstring src) {
  for (wchar_t& c : src) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return src;
}
std::string CStrOperation::toUpper(std::string src) {
  for (char& c : src) c = UpperAscii(c);
  return src;
}

bool CStrOperation::startsWith(const std::wstring& text, const std::wstring& prefix) {
  return StartsWith(text, prefix);
}
bool CStrOperation::startsWith(const std::string& text, const std::string& prefix) {
  return StartsWith(text, prefix);
}

std::vector<std::wstring> CStrOperation::parseStringsW(const std::wstring& text,
                                                       const std::wstring& sep, bool keepEmpty) {
  return Split(text, sep, keepEmpty);
}

std::wstring CStrOperation::CheckAndReplaceFileName(std::wstring name,
                                                    const std::wstring& replacement) {
  static const std::wstring kBad = L"\\/:*?\"<>|";
  std::wstring out;
  out.reserve(name.size());
  // The replacement goes in as given and may be several characters or none, so the result can be
  // longer or shorter than the name.
  for (wchar_t c : name) {
    if (c < 0x20 || c == 0x7F || kBad.find(c) != std::wstring::npos)
      out += replacement;
    else
      out += c;
  }
  return out;
}

std::string CStrOperation::GetMD5(const std::string& bytes) {
  ostrel_common::Md5 md5;
  if (!md5.Update(bytes.data(), bytes.size())) return "";
  return md5.HexDigest();
}

std::string CStrOperation::ToBase64String(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus one for the zero that
  // EVP_EncodeBlock appends. Five bytes need 4 * 2 + 1 = 9, and the resize below drops the zero to
  // leave 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string CStrOperation::FromBase64String(const std::string& text) {
  // The first call only sizes the buffer; the count returned by the decode sets the final length.
  std::string out(static_cast<size_t>(CVxBase64::Base64decode_len(text)), '\0');
  out.resize(static_cast<size_t>(CVxBase64::Base64decode(out.data(), text)));
  return out;
}

std::string CStrOperation::EncryptDes(const std::string& data, const std::string& key8) {
  if (key8.size() != 8) return "";
  const ostrel_common::DesKey key(reinterpret_cast<const unsigned char*>(key8.data()));
  // Between 1 and 8, never 0, so the padding can always be removed: 5 bytes get 3 and make 16 in
  // all, 8 bytes get 8 and make 24.
  const size_t pad = 8 - data.size() % 8;
  // The whole buffer starts as pad bytes. The IV and the data then overwrite the front, which
  // leaves the padding at the tail.
  std::string out(8 + data.size() + pad, static_cast<char>(pad));
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // The IV must be in place before the encryption reads it, and without random bytes no cipher
  // text is returned.
  if (RAND_bytes(o, 8) != 1) return "";
  data.copy(out.data() + 8, data.size());
  ostrel_common::DesCbcEncrypt(o + 8, (out.size() - 8) / 8, key, o);
  return out;
}

std::string CStrOperation::DecryptDes(const std::string& data, const std::string& key8) {
  // The least valid input is 16 bytes, the IV and one block, since even empty data is padded to a
  // full block.
  if (key8.size() != 8 || data.size() < 16 || data.size() % 8 != 0) return "";
  const ostrel_common::DesKey key(reinterpret_cast<const unsigned char*>(key8.data()));
  std::string out = data.substr(8);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  ostrel_common::DesCbcDecrypt(o, out.size() / 8, key,
                               reinterpret_cast<const unsigned char*>(data.data()));
  // The last byte tells how many to drop, and all of those must hold the same value. Empty data
  // also decrypts to an empty result, so that alone does not prove a failure.
  unsigned pad = o[out.size() - 1];
  if (pad < 1 || pad > 8) return "";
  for (size_t i = out.size() - pad; i < out.size(); ++i)
    if (o[i] != pad) return "";
  out.resize(out.size() - pad);
  return out;
}
