#include "common/CNetOperation.h"

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "common/CurlSession.h"
#include "common/FileWrite.h"
#include "common/ResponseHead.h"
#include "win32/Settings.h"

using ostrel_common::CurlSession;

namespace {

bool Is2xx(long status) { return status >= 200 && status < 300; }

// Gives -1 for a non-digit, which both decoders test before they use the value, so a malformed
// escape is never turned into a byte.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Fetch(const std::string& url, bool follow, const std::string* postBody) {
  CurlSession s(url, follow);
  if (!s.handle()) return "";
  std::string body;
  s.SetSink(ostrel_common::CappedStringSink(body));
  if (postBody) {
    curl_easy_setopt(s.handle(), CURLOPT_POST, 1L);
    // The explicit size lets a body with zero bytes go out whole. curl keeps only the pointer
    // given to CURLOPT_POSTFIELDS, so the caller's string must live until Perform returns.
    curl_easy_setopt(s.handle(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(postBody->size()));
    curl_easy_setopt(s.handle(), CURLOPT_POSTFIELDS, postBody->data());
  }
  if (s.Perform() != CURLE_OK) return "";
  return body;
}

// Runs a request for its headers only: the transfer is stopped at the first
// body byte.
bool FetchHeaders(CurlSession& s) {
  if (!s.handle()) return false;
  // Refusing the first chunk makes curl end with CURLE_WRITE_ERROR, which counts as success below
  // only when this sink caused it. An answer without a body ends with CURLE_OK.
  s.SetSink([](const char*, size_t) { return false; });
  CURLcode rc = s.Perform();
  return rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && s.StoppedBySink());
}

}  // namespace

// Orders header names so that "location" and "Location" are one key in a HeaderMap.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return CStrOperation::CompareUnCase(a, b) < 0;
}

std::string CNetOperation::Get(const std::string& url, bool follow) {
  return Fetch(url, follow, nullptr);
}

std::string CNetOperation::Post(const std::string& url, const std::string& body) {
  return Fetch(url, true, &body);
}

bool CNetOperation::DownloadFile(const std::string& url, const std::wstring& path, bool follow) {
  return DownloadFile(url, path, follow,
                      ostrel_platform::GetSettingInt(L"Net.MaxDownloadBytes", 2LL << 30));
}

bool CNetOperation::DownloadFile(const std::string& url, const std::wstring& path, bool follow,
                                 long long maxBytes) {
  if (path.empty()) return false;
  const std::string target = CFileOperation::ToNativePath(path);
  if (!ostrel_common::MakeParent(target)) return false;

  CurlSession s(url, follow);
  if (!s.handle()) return false;
  ostrel_common::AtomicFile out(target);
  if (!out.ok()) return false;
  const long long cap = maxBytes;
  long long written = 0;
  // A non-2xx page is never written over the file.
  s.SetSink(
      [&out, &written, cap](const char* data, size_t n) {
        written += static_cast<long long>(n);
        return written <= cap && out.Write(data, n);
      },
      /*successOnly=*/true);
  if (s.Perform() != CURLE_OK || !Is2xx(s.Status())) return false;
  // curl reports a body shorter than Content-Length as an error; check a
  // longer one as well.
  curl_off_t expected = -1;
  curl_easy_getinfo(s.handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  if (expected >= 0 && expected != written) return false;
  return out.Commit();
}

std::string CNetOperation::GetLocation(const std::string& url, bool /*flag*/) {
  CurlSession s(url, false);
  if (!FetchHeaders(s)) return "";
  long status = s.Status();
  if (status < 300 || status >= 400) return "";
  auto it = s.Headers().find("Location");
  return it == s.Headers().end() ? "" : it->second;
}

HeaderMap CNetOperation::GetResponseInfos(const std::string& url, bool follow) {
  return ostrel_common::GetResponseHead(url, follow).headers;
}

long long CNetOperation::MaxBodyBytes() {
  return ostrel_platform::GetSettingInt(L"Net.MaxBodyBytes", 64LL << 20);
}

ostrel_common::ResponseHead ostrel_common::GetResponseHead(const std::string& url, bool follow) {
  CurlSession s(url, follow);
  if (!FetchHeaders(s)) return {};
  return ResponseHead{s.Status(), s.Headers()};
}

long long CNetOperation::GetContentLengthAndType(const std::string& url, std::string& type,
                                                 bool follow) {
  // Cleared first so that a failed request cannot leave the caller's old text in place. The type
  // can be filled even when 0 is returned, as the length may be unknown.
  type.clear();
  CurlSession s(url, follow);
  if (!s.handle()) return 0;
  curl_easy_setopt(s.handle(), CURLOPT_NOBODY, 1L);
  if (s.Perform() != CURLE_OK || !Is2xx(s.Status())) return 0;
  char* ct = nullptr;
  // The pointer belongs to the curl handle, so the text is copied before the session ends.
  if (curl_easy_getinfo(s.handle(), CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) type = ct;
  curl_off_t len = -1;
  curl_easy_getinfo(s.handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
  return len > 0 ? static_cast<long long>(len) : 0;
}

std::string CNetOperation::URLEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // The unsigned type keeps bytes from 0x80 up positive, so c >> 4 is a valid index into kHex:
  // byte 0xC3 gives "%C3".
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string CNetOperation::URLEncode(const std::wstring& text) {
  return URLEncode(CCodeOperation::UnicodeToUTF_8(text));
}

std::string CNetOperation::URLDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, "A". The result is not scanned again, so "%2541" becomes
      // "%41".
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Pending bytes and a pending high surrogate never exist together: a "%u" escape flushes the bytes
// first, and everything else flushes the surrogate first. That keeps the output in input order.
std::wstring CNetOperation::UnicodeURLDecode(const std::wstring& text) {
  std::wstring out;
  std::string bytes;      // pending "%XX" bytes, read as UTF-8 together
  wchar_t high = 0;       // pending high surrogate of a "%uXXXX" pair
  auto flushBytes = [&] {
    if (!bytes.empty()) out += CCodeOperation::UTF_8ToUnicode(bytes);
    bytes.clear();
  };
  auto flushHigh = [&] {
    if (high) out += static_cast<wchar_t>(0xFFFD);
    high = 0;
  };
  // Reads exactly n hex digits at `at`, and fails when the text ends early. v may be half filled
  // on failure, but each call resets it.
  auto hex = [&](size_t at, size_t n, unsigned& v) {
    if (at + n > text.size()) return false;
    v = 0;
    for (size_t k = 0; k < n; ++k) {
      wchar_t c = text[at + k];
      int h = (c < 128) ? HexValue(static_cast<int>(c)) : -1;
      if (h < 0) return false;
      v = v * 16 + static_cast<unsigned>(h);
    }
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    unsigned v = 0;
    if (c == L'%' && i + 1 < text.size() && (text[i + 1] == L'u' || text[i + 1] == L'U') &&
        hex(i + 2, 4, v)) {
      flushBytes();
      if (v >= 0xD800 && v <= 0xDBFF) {
        flushHigh();
        high = static_cast<wchar_t>(v);
      } else if (v >= 0xDC00 && v <= 0xDFFF) {
        if (high) {
          // For "%uD83D%uDE00" this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character.
          out += static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (v - 0xDC00));
          high = 0;
        } else {
          out += static_cast<wchar_t>(0xFFFD);
        }
      } else {
        flushHigh();
        out += static_cast<wchar_t>(v);
      }
      // Five here and one from the loop step over the six characters of "%uXXXX".
      i += 5;
      continue;
    }
    flushHigh();
    if (c == L'%' && hex(i + 1, 2, v)) {
      bytes += static_cast<char>(v);
      i += 2;
      continue;
    }
    flushBytes();
    out += (c == L'+') ? L' ' : c;
  }
  flushBytes();
  flushHigh();
  return out;
}

bool CNetOperation::ParseUrl(const std::string& url, std::string& host, std::string& path) {
  host.clear();
  path.clear();
  size_t start = url.find("://");
  start = (start == std::string::npos) ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (end == std::string::npos) {
    path = "/";
  } else {
    path = url.substr(end);
    if (path[0] != '/') path = "/" + path;
  }
  return !host.empty();
}

std::string CNetOperation::GetUrlHost(const std::string& url) {
  std::string authority, path;
  if (!ParseUrl(url, authority, path)) return "";
  // The user part goes before the port is looked for, because "user:pw@host:80" has a colon of its
  // own.
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  // A bracketed IPv6 address holds colons, so it is cut at the bracket instead: "[::1]:8080" gives
  // "::1". An unclosed bracket gives an empty host.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    return close == std::string::npos ? "" : authority.substr(1, close - 1);
  }
  size_t colon = authority.find(':');
  return colon == std::string::npos ? authority : authority.substr(0, colon);
}
