/*
 * Implements a blocking WinINet-style HTTP client on libcurl. Handles are numbers that a registry
 * maps to shared session, connection and request objects, each holding the one it was opened from.
 * Sending a request builds a Transfer and drives it until the final headers are in; later reads
 * drive the same Transfer for the body. An upload written in pieces is gathered in memory between
 * HttpSendRequestExW and HttpEndRequestW and sent as one body. Cookies live in a process-wide
 * list, and each thread keeps its own last error.
 */
#include "win32/WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "win32/CodePage.h"
#include "win32/Settings.h"
#include "win32/ThreadAnnotations.h"
#include "win32/UrlEscape.h"

namespace {

using ostrel_platform::MutexLock;

using Clock = std::chrono::steady_clock;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Handed to curl for requests that follow redirects; going past it ends in
// CURLE_TOO_MANY_REDIRECTS, reported as ERROR_HTTP_REDIRECT_FAILED.
constexpr long kMaxRedirects = 10;
constexpr long kCurlBufferBytes = 4096;
constexpr long long kDefaultConnectTimeoutMs = 60000;
// Bounds the silence between two signs of life within a call, not the length of the whole answer.
constexpr long long kDefaultReceiveTimeoutMs = 30000;
// A server that drips a byte now and then never trips the receive time-out;
// this bounds one exchange as a whole.
constexpr long long kDefaultTotalTimeoutMs = 10LL * 60 * 1000;
// An upload is held whole in memory until HttpEndRequestW, so this caps what one request may
// gather there.
constexpr long long kDefaultMaxUploadBytes = 64LL * 1024 * 1024;
// How long one wait for socket activity may last before the stall clock is
// looked at again.
constexpr long long kPollSliceMs = 100;

// Per thread, so a failure in one thread cannot overwrite the code another is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Records the code and returns FALSE, so that an entry point can fail in one return statement.
// FailHandle does the same for functions that return a handle.
BOOL Fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

HINTERNET FailHandle(DWORD error) {
  t_lastError = error;
  return nullptr;
}

// Clears the thread's last error as well, so a code left by an earlier call does not outlive a
// successful one.
BOOL Succeed() {
  t_lastError = ERROR_SUCCESS;
  return TRUE;
}

// Zero and negative values fall back too. For curl a time-out of 0 means no limit or its own
// default, so a setting of 0 must not reach it.
long long PositiveSetting(const wchar_t* key, long long fallback) {
  long long v = ostrel_platform::GetSettingInt(key, fallback);
  return v > 0 ? v : fallback;
}

// ---- text ----

bool EqualsNoCase(const std::string& a, const std::string& b) {
  // Folds ASCII letters only and ignores the locale, which is what header names need; other bytes
  // must match exactly.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::wstring LowerAscii(std::wstring s) {
  for (auto& c : s) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return s;
}

// Wide text to the bytes the original's ANSI entry points would have seen.
// A character the code page cannot hold goes out as UTF-8 rather than '?',
// which would change what a URL means.
std::string Narrow(const wchar_t* text, size_t length) {
  return ostrel_platform::WideToAnsi(std::wstring_view(text, length),
                                     ostrel_platform::Unmappable::kUtf8);
}

std::string Narrow(const std::wstring& text) { return Narrow(text.data(), text.size()); }

std::wstring Wide(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// Tab is the one control character a header value may hold.
bool HasControl(const std::string& s) {
  // A bare CR or LF inside a value counts as a control character here, which keeps one value from
  // becoming two header lines.
  for (unsigned char c : s) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

bool IsTokenChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminator of the list, so a NUL byte would pass as a token character
  // without the second test.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool IsToken(const std::string& s) {
  // An empty string is no token, so a header line such as ": value" and an empty verb are refused.
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// "Name: value" lines separated by CR LF (or LF). False for a line that is
// not a header or a name or value that could break the request apart.
bool ParseHeaderText(const wchar_t* text, DWORD length, Headers* out) {
  // On false, out may already hold the lines before the bad one, so callers must drop it. A null
  // text is a valid empty list.
  out->clear();
  if (!text) return true;
  // A length of -1 means the text is NUL-terminated. With any other length the text still ends at
  // the first NUL, if one comes earlier.
  size_t n = length == static_cast<DWORD>(-1) ? std::wcslen(text) : wcsnlen(text, length);
  std::string bytes = Narrow(text, n);
  size_t pos = 0;
  while (pos <= bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // Without a further LF, pos moves one past the end, which stops the loop. For "A: 1", CR LF,
    // "B: 2" (10 bytes) the LF is at 5, so the second line starts at 6; it has no LF, and pos
    // becomes 11.
    pos = nl == std::string::npos ? bytes.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are skipped rather than refused, so text that ends in CR LF, or in two of them,
    // parses.
    if (TrimBlanks(line).empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    std::string name = TrimBlanks(line.substr(0, colon));
    std::string value = TrimBlanks(line.substr(colon + 1));
    // The name must be a token and the value free of controls, as both are later joined into one
    // line of the request.
    if (!IsToken(name) || HasControl(value)) return false;
    out->emplace_back(std::move(name), std::move(value));
  }
  return true;
}

Headers::iterator FindHeader(Headers& headers, const std::string& name) {
  // Finds the first match only. A name may occur more than once, since plain adds append without
  // looking for an earlier entry.
  return std::find_if(headers.begin(), headers.end(),
                      [&](const auto& h) { return EqualsNoCase(h.first, name); });
}

bool HasHeader(const Headers& headers, const std::string& name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return EqualsNoCase(h.first, name); });
}

// Bytes that may not stand in a request target as they are go %XX-escaped;
// '#' too, as it would otherwise end the path at a fragment.
std::string EscapeObject(const std::string& object) {
  std::string out;
  // A request target starts with a slash, so "a b" becomes "/a%20b"; an empty object becomes "/".
  if (object.empty() || object[0] != '/') out += '/';
  ostrel_platform::AppendUrlEscaped(out, object, /*alsoHash=*/true);
  return out;
}

// A host name or an IP literal; anything else could change what the URL
// names (a user part, another port, a path).
bool IsValidHost(const std::string& host) {
  if (host.empty()) return false;
  // A colon decides which alphabet applies. "::1" passes as an IPv6 literal and gets its brackets
  // in Send, while "host:8080" fails because "h" is no hex digit: the port has to come in
  // separately.
  const bool v6 = host.find(':') != std::string::npos;
  for (unsigned char c : host) {
    bool ok = v6 ? ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                    c == ':' || c == '.')
                 : ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_');
    if (!ok) return false;
  }
  return true;
}

// ---- cookies ----

struct CookieEntry {
  // Compared for equality only, so a cookie set for one host is not sent to its subdomains.
  std::wstring host;  // lower case
  // Starts with a slash and is not empty: it comes from DefaultCookiePath or from a path attribute
  // that begins with one. CookiePathMatches relies on that when it looks at the last character.
  std::wstring path;
  std::wstring name;
  std::wstring value;
  bool secure = false;
};

// Send takes this lock while it holds a request's mutex, so code that holds it must not lock a
// request.
ostrel_platform::Mutex g_cookieMutex;
// Kept in the order of first setting, which is also the order in the Cookie header. Entries stay
// until they are replaced or WinInetClearCookies empties the list.
std::vector<CookieEntry> g_cookies GUARDED_BY(g_cookieMutex);

// The parts of an address that choose its cookies. The port is left out, so all ports of a host
// share their cookies.
struct CookieUrl {
  bool secure = false;
  std::wstring host;
  std::wstring path;  // without the query
};

// Fills out and returns true only for an http or https address with a host. The scheme is matched
// without regard to case, while the path keeps its case.
bool ParseCookieUrl(const wchar_t* url, CookieUrl* out) {
  if (!url) return false;
  std::wstring u(url);
  std::wstring lower = LowerAscii(u);
  size_t start;
  if (lower.rfind(L"http://", 0) == 0) {
    start = 7;
  } else if (lower.rfind(L"https://", 0) == 0) {
    start = 8;
    out->secure = true;
  } else {
    return false;
  }
  size_t end = u.find_first_of(L"/?#", start);
  std::wstring authority = u.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  // A user part is dropped up to the last "@", so the host is what follows it even if the user
  // part holds another "@".
  size_t at = authority.rfind(L'@');
  if (at != std::wstring::npos) authority.erase(0, at + 1);
  // An IPv6 host is stored without its brackets, the same form as the connection's host that Send
  // looks up.
  if (!authority.empty() && authority[0] == L'[') {
    size_t close = authority.find(L']');
    if (close == std::wstring::npos) return false;
    authority = authority.substr(1, close - 1);
  } else {
    size_t colon = authority.find(L':');
    if (colon != std::wstring::npos) authority.erase(colon);
  }
  if (authority.empty()) return false;
  out->host = LowerAscii(authority);
  std::wstring path = L"/";
  // A path starts only at a slash; an address that goes straight from the host to "?" or "#" keeps
  // "/". For "/a/b?x=1" the path is "/a/b".
  if (end != std::wstring::npos && u[end] == L'/') {
    size_t q = u.find_first_of(L"?#", end);
    path = u.substr(end, q == std::wstring::npos ? std::wstring::npos : q - end);
  }
  out->path = path;
  return true;
}

// The directory of the address that sets the cookie: "/a/b" gives "/a", "/a/" gives "/a", and "/a"
// gives "/".
std::wstring DefaultCookiePath(const std::wstring& path) {
  size_t last = path.rfind(L'/');
  if (path.empty() || path[0] != L'/' || last == 0 || last == std::wstring::npos) return L"/";
  return path.substr(0, last);
}

// Matches whole path segments: a cookie for "/a" goes to "/a" and "/a/b" but not to "/ab".
bool CookiePathMatches(const std::wstring& cookiePath, const std::wstring& requestPath) {
  if (requestPath == cookiePath) return true;
  if (requestPath.rfind(cookiePath, 0) != 0) return false;
  // The request path is strictly longer here, as it starts with the cookie path and is not equal
  // to it, so the index is in range.
  return cookiePath.back() == L'/' || requestPath[cookiePath.size()] == L'/';
}

// A semicolon would start another cookie in the joined header text, and a control character could
// break the header line.
bool CookieTextOk(const std::wstring& s) {
  for (wchar_t c : s) {
    if (c < 0x20 || c == 0x7F || c == L';') return false;
  }
  return true;
}

// The stored cookies for a URL, in the order they were first set, as one
// "name=value; ..." text (empty when none matches).
std::wstring CookieTextFor(const CookieUrl& u, const std::wstring& name) {
  MutexLock lock(g_cookieMutex);
  std::wstring text;
  for (const auto& c : g_cookies) {
    // A cookie marked secure is left out for a plain http address; one without the mark goes to
    // both schemes.
    if (c.host != u.host || !CookiePathMatches(c.path, u.path) || (c.secure && !u.secure)) continue;
    // An empty name selects all matching cookies, which is how Send asks.
    if (!name.empty() && c.name != name) continue;
    if (!text.empty()) text += L"; ";
    text += c.name + L"=" + c.value;
  }
  return text;
}

std::wstring TrimW(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t");
  if (b == std::wstring::npos) return {};
  size_t e = s.find_last_not_of(L" \t");
  return s.substr(b, e - b + 1);
}

// ---- transfers ----

DWORD MapCurlError(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return ERROR_SUCCESS;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_PEER_FAILED_VERIFICATION:
      return ERROR_INTERNET_INVALID_CA;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_TOO_MANY_REDIRECTS:
    // Send builds http and https addresses only and allows curl no other scheme, so an unsupported
    // protocol is taken for a redirect that led elsewhere.
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

bool IsRedirectStatus(long code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// One HTTP exchange: an easy handle driven by a multi handle of its own, so
// that a read can wait with a deadline and stop at any byte. Touched only by
// the thread holding its request's mutex.
class Transfer {
 public:
  Transfer() : easy_(curl_easy_init()), multi_(curl_multi_init()) {}
  // curl wants the easy handle taken out of its multi handle before either is cleaned up. The
  // header list goes last because curl uses it in place, and body_ lives until after this body has
  // run.
  ~Transfer() {
    if (multi_ && easy_ && added_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    if (headerList_) curl_slist_free_all(headerList_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  bool ok() const { return easy_ && multi_; }
  CURL* easy() const { return easy_; }

  void SetBody(std::string body) { body_ = std::move(body); }
  const std::string& body() const { return body_; }

  bool AddHeader(const std::string& line) {
    // On failure curl returns null and leaves the old list as it was, so headerList_ is replaced
    // only on success and the destructor can still free it.
    curl_slist* next = curl_slist_append(headerList_, line.c_str());
    if (!next) return false;
    headerList_ = next;
    return true;
  }
  curl_slist* headerList() const { return headerList_; }

  // Must agree with CURLOPT_FOLLOWLOCATION: OnHeader uses it to tell a redirect that curl goes on
  // from an answer meant for the caller.
  void SetFollowing(bool following) { following_ = following; }
  bool following() const { return following_; }
  void SetReceiveTimeoutMs(long long ms) { receiveTimeoutMs_ = ms; }

  // The callbacks receive this pointer, so the object must stay at its address from here on; Send
  // moves only the unique_ptr that owns it.
  bool Start() {
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // curl calls the progress callback only with this switched off, and OnProgress is what notices
    // upload activity.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return false;
    added_ = true;
    return true;
  }

  // Drives the exchange until ready() holds, it ends, or it stalls.
  void Pump(const std::function<bool()>& ready) {
    lastActivity_ = Clock::now();  // time spent outside a call is not a stall
    while (!done_ && !ready()) {
      int running = 0;
      // The callbacks run inside this call on the current thread, so the request's mutex already
      // covers all they touch.
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        Finish(ERROR_INTERNET_INTERNAL_ERROR);
        break;
      }
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
          // The result is read from msg before Finish runs, because taking the easy handle out of
          // the multi handle invalidates the message.
          Finish(MapCurlError(msg->data.result));
        }
      }
      // Checked again before waiting, since the perform call may have brought what the caller
      // wants; otherwise the call could sleep with its data at hand.
      if (done_ || ready()) break;
      // Nothing is running and no end was reported, so no further progress can come; without this
      // the loop would keep polling an idle handle.
      if (running == 0) {
        Finish(ERROR_INTERNET_INTERNAL_ERROR);
        break;
      }
      long long waitMs = kPollSliceMs;
      // The stall clock counts only once a connection is up. Until then curl's connect time-out is
      // in charge.
      if (connected_) {
        auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                          lastActivity_)
                        .count();
        if (idle >= receiveTimeoutMs_) {
          Finish(ERROR_INTERNET_TIMEOUT);
          break;
        }
        // Shortens the last wait so that the time-out is noticed on time: with a limit of 30000 ms
        // and 29950 ms idle, the poll lasts 50 ms instead of 100.
        waitMs = std::min(waitMs, receiveTimeoutMs_ - idle);
      }
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::max<long long>(waitMs, 1)),
                      nullptr);
    }
  }

  bool headersDone() const { return headersDone_; }
  long status() const { return status_; }
  bool finalHasLocation() const { return finalHasLocation_; }
  bool done() const { return done_; }
  DWORD error() const { return error_; }
  // Body bytes that can be taken without touching the network.
  size_t available() const { return pending_.size() - pendingOff_; }

  // Hands out up to n buffered bytes and never waits; a caller that wants more runs Pump first.
  size_t Take(char* out, size_t n) {
    size_t k = std::min(n, available());
    if (k == 0) return 0;
    std::memcpy(out, pending_.data() + pendingOff_, k);
    pendingOff_ += k;
    if (pendingOff_ == pending_.size()) {
      pending_.clear();
      pendingOff_ = 0;
    } else if (pendingOff_ > 64 * 1024 && pendingOff_ > pending_.size() / 2) {
      // Moves the rest forward only when over 64 KB and more than half of the buffer is spent, so
      // small reads do not shift the buffer each time. With 200000 bytes read 1024 at a time, this
      // first happens at offset 100352 and leaves 99648 bytes.
      pending_.erase(0, pendingOff_);
      pendingOff_ = 0;
    }
    return k;
  }

 private:
  // The first outcome stands and later ones are ignored. Taking the handle out of the multi handle
  // ends the exchange, but bytes in pending_ can still be read.
  void Finish(DWORD error) {
    if (done_) return;
    done_ = true;
    error_ = error;
    if (added_) {
      curl_multi_remove_handle(multi_, easy_);
      added_ = false;
    }
  }

  // curl passes one header line per call, for each answer in turn: interim 1xx answers, redirect
  // hops and the final one. The blank line that ends a block decides whether it was the final one.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivity_ = Clock::now();
    if (t->headersDone_) return n;  // trailers
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A status line opens a new block, so what was noted for the previous answer is forgotten.
    // From "HTTP/1.1 200 OK" the number after the first blank, 200, is taken.
    if (line.rfind("HTTP/", 0) == 0) {
      t->sawLocation_ = false;
      t->currentStatus_ = 0;
      size_t sp = line.find(' ');
      if (sp != std::string::npos) t->currentStatus_ = std::strtol(line.c_str() + sp + 1, nullptr, 10);
    } else if (line.empty()) {
      long code = t->currentStatus_;
      // Codes below 200 are interim and another block follows. A 302 with a Location is passed
      // over when redirects are followed; without a Location curl has nowhere to go, so that 302
      // is the final answer.
      if (code >= 200 && !(t->following_ && IsRedirectStatus(code) && t->sawLocation_)) {
        t->headersDone_ = true;
        t->status_ = code;
        t->finalHasLocation_ = t->sawLocation_;
      } else if (code >= 200) {
        // curl goes on to the next hop; its connect is the connect time-out's.
        t->connected_ = false;
      }
    } else if (line.size() > 9 && EqualsNoCase(line.substr(0, 9), "location:") &&
               !TrimBlanks(line.substr(9)).empty()) {
      t->sawLocation_ = true;
    }
    return n;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivity_ = Clock::now();
    if (!t->headersDone_) {
      // An answer this layer took for a redirect that curl did not follow.
      t->headersDone_ = true;
      t->status_ = t->currentStatus_;
      t->finalHasLocation_ = t->sawLocation_;
    }
    t->pending_.append(data, n);
    return n;
  }

  // curl calls this when the connection is ready and before the request goes out, so the receive
  // time-out starts here and connecting does not use it up.
  static int OnConnected(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    t->connected_ = true;
    t->lastActivity_ = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    // Upload progress counts as activity; without it a long upload to a server that is silent
    // until the end would trip the receive time-out.
    if (ulNow != t->lastUploaded_) {
      t->lastUploaded_ = ulNow;
      t->lastActivity_ = Clock::now();
    }
    // Any other value would make curl abort the transfer.
    return 0;
  }

  CURL* easy_;
  CURLM* multi_;
  bool added_ = false;
  curl_slist* headerList_ = nullptr;
  std::string body_;  // read by curl in place until the exchange ends

  bool following_ = false;
  long long receiveTimeoutMs_ = kDefaultReceiveTimeoutMs;
  // Goes back to false at each followed redirect and true again when the next hop is connected.
  bool connected_ = false;
  Clock::time_point lastActivity_ = Clock::now();
  curl_off_t lastUploaded_ = 0;

  // The status and Location notes of the block being read; they are copied to status_ and
  // finalHasLocation_ once that block proves to be the final one.
  long currentStatus_ = 0;
  bool sawLocation_ = false;
  bool headersDone_ = false;
  long status_ = 0;
  bool finalHasLocation_ = false;

  bool done_ = false;
  DWORD error_ = ERROR_SUCCESS;
  std::string pending_;  // body bytes arrived and not yet handed out
  // Start of the unread part of pending_, so that a read need not erase from the front each time.
  size_t pendingOff_ = 0;
};

// ---- handles ----

struct Session {
  std::string agent;
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  std::string bypass;
};

// Holds its session by shared pointer, so closing the session's handle does not break connections
// already made from it.
struct Connection {
  std::shared_ptr<const Session> session;
  // The arguments as the caller gave them, for the info functions; Send works with the narrow
  // copies below and takes only the port from here.
  ostrel_platform::WinInetConnectRecord record;
  std::string host;
  std::string user;
  std::string password;
};

// The fields above the mutex are set in HttpOpenRequestW and then only read, so they need no lock.
// The guarded ones change with each call. The object can be sent more than once, and each send
// replaces the transfer.
struct Request {
  std::shared_ptr<const Connection> connection;
  ostrel_platform::WinInetRequestRecord record;  // fixed once registered
  std::string verb;
  std::string object;
  bool http10 = false;

  ostrel_platform::Mutex mutex;  // one call at a time per request
  Headers headers GUARDED_BY(mutex);
  // Null until the first send and while an upload is being gathered; a read in that state fails
  // with ERROR_INTERNET_INCORRECT_HANDLE_STATE.
  std::unique_ptr<Transfer> transfer GUARDED_BY(mutex);
  bool writing GUARDED_BY(mutex) = false;  // between HttpSendRequestExW and HttpEndRequestW
  std::string upload GUARDED_BY(mutex);
  Headers uploadHeaders GUARDED_BY(mutex);
};

using Object =
    std::variant<std::shared_ptr<Session>, std::shared_ptr<Connection>, std::shared_ptr<Request>>;

// Maps handle numbers to objects, and keeps the last connect and request records even after their
// handles are closed. Its lock is held only for the lookup or copy, never during network work.
class Registry {
 public:
  HINTERNET Add(Object object) {
    MutexLock lock(mutex_);
    // The number only grows, so a closed handle is not given out again and a stale one is not
    // found. The first handle is 0x10010, hence never null.
    next_ += 16;
    objects_.emplace(next_, std::move(object));
    return reinterpret_cast<HINTERNET>(next_);
  }

  template <class T>
  std::shared_ptr<T> Find(HINTERNET handle, DWORD* error) {
    // The result shares ownership, so a call in progress keeps its object alive if another thread
    // closes the handle meanwhile.
    MutexLock lock(mutex_);
    auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects_.end()) {
      *error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    // The stored type must be the one asked for; a session handle passed where a request is
    // expected gets its own error instead of the invalid-handle one.
    if (auto* p = std::get_if<std::shared_ptr<T>>(&it->second)) return *p;
    *error = ERROR_INTERNET_INCORRECT_HANDLE_TYPE;
    return nullptr;
  }

  // The object goes out of the registry here but is destroyed by the caller,
  // outside the lock (a transfer's clean-up may take a moment).
  bool Remove(HINTERNET handle, Object* removed) {
    MutexLock lock(mutex_);
    auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects_.end()) return false;
    *removed = std::move(it->second);
    objects_.erase(it);
    return true;
  }

  size_t Count() {
    MutexLock lock(mutex_);
    return objects_.size();
  }

  void RecordConnect(const ostrel_platform::WinInetConnectRecord& r) {
    MutexLock lock(mutex_);
    lastConnect_ = r;
    haveConnect_ = true;
  }
  void RecordRequest(const ostrel_platform::WinInetRequestRecord& r) {
    MutexLock lock(mutex_);
    lastRequest_ = r;
    haveRequest_ = true;
  }
  bool LastConnect(ostrel_platform::WinInetConnectRecord* out) {
    MutexLock lock(mutex_);
    // out may be null, and it is left untouched when nothing has been recorded; the return value
    // tells whether there is a record.
    if (haveConnect_ && out) *out = lastConnect_;
    return haveConnect_;
  }
  bool LastRequest(ostrel_platform::WinInetRequestRecord* out) {
    MutexLock lock(mutex_);
    if (haveRequest_ && out) *out = lastRequest_;
    return haveRequest_;
  }

 private:
  ostrel_platform::Mutex mutex_;
  uintptr_t next_ GUARDED_BY(mutex_) = 0x10000;
  std::unordered_map<uintptr_t, Object> objects_ GUARDED_BY(mutex_);
  bool haveConnect_ GUARDED_BY(mutex_) = false;
  ostrel_platform::WinInetConnectRecord lastConnect_ GUARDED_BY(mutex_);
  bool haveRequest_ GUARDED_BY(mutex_) = false;
  ostrel_platform::WinInetRequestRecord lastRequest_ GUARDED_BY(mutex_);
};

Registry& Handles() {
  static Registry registry;
  return registry;
}

// Builds and sends one exchange for the request.
BOOL Send(Request& r, std::string body, const Headers& extra) REQUIRES(r.mutex) {
  // The previous answer is dropped first, even if this send then fails, so a later read cannot
  // return old data. Clearing writing ends an upload that was still being gathered.
  r.transfer.reset();
  r.writing = false;
  ostrel_platform::EnsureCurlGlobal();
  const Connection& conn = *r.connection;
  if (!IsValidHost(conn.host)) return Fail(ERROR_INTERNET_INVALID_URL);

  auto t = std::make_unique<Transfer>();
  if (!t->ok()) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  CURL* e = t->easy();

  const bool secure = (r.record.flags & INTERNET_FLAG_SECURE) != 0;
  const INTERNET_PORT defaultPort = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  // Port 0 stands for the scheme's default. Only a port that differs is written out: 8080 adds
  // ":8080", while 443 on a secure request adds nothing.
  const INTERNET_PORT port = conn.record.port ? conn.record.port : defaultPort;
  std::string url = secure ? "https://" : "http://";
  url += conn.host.find(':') != std::string::npos ? "[" + conn.host + "]" : conn.host;
  if (port != defaultPort) url += ":" + std::to_string(port);
  url += EscapeObject(r.object);

  const bool get = r.verb == "GET";
  const bool head = r.verb == "HEAD";
  const bool hasBody = !body.empty();
  // Redirects are followed only for GET and HEAD without a body; for other requests the redirect
  // is reported to the caller at the end of this function.
  t->SetFollowing((get || head) && !hasBody && !(r.record.flags & INTERNET_FLAG_NO_AUTO_REDIRECT));
  t->SetReceiveTimeoutMs(PositiveSetting(L"WinInet.ReceiveTimeoutMs", kDefaultReceiveTimeoutMs));

  // Every header the request carries is ours; curl adds only Host.
  Headers all = r.headers;
  // Headers given for this send go after the stored ones and are not kept, so sending again
  // without them leaves them out.
  for (const auto& h : extra) all.push_back(h);
  // A length from the caller is dropped, because the true one is written below from the body that
  // is sent.
  all.erase(std::remove_if(all.begin(), all.end(),
                           [](const auto& h) { return EqualsNoCase(h.first, "Content-Length"); }),
            all.end());
  bool ok = true;
  for (const auto& h : all) {
    // curl reads "Name;" as a header with an empty value, whereas "Name:" would tell it to leave
    // the header out.
    ok = ok && t->AddHeader(h.second.empty() ? h.first + ";" : h.first + ": " + h.second);
  }
  // A request other than GET or HEAD states its length even when it is 0, so an empty POST carries
  // "Content-Length: 0".
  if ((!get && !head) || hasBody) ok = ok && t->AddHeader("Content-Length: " + std::to_string(body.size()));
  // A name followed by a bare colon stops curl from adding its own default for that header. Expect
  // is stopped outright, so curl does not hold a body back waiting for a 100 answer.
  if (!HasHeader(all, "Accept")) ok = ok && t->AddHeader("Accept:");
  if (!HasHeader(all, "Content-Type")) ok = ok && t->AddHeader("Content-Type:");
  ok = ok && t->AddHeader("Expect:");
  // The cookies go out in the order they were set, which a sorting cookie
  // engine would not keep. curl drops a header of ours named Cookie when a
  // redirect leaves the host, port or scheme.
  CookieUrl cookieUrl;
  cookieUrl.secure = secure;
  cookieUrl.host = LowerAscii(ostrel_platform::AnsiToWide(conn.host));
  cookieUrl.path = ostrel_platform::AnsiToWide(r.object.substr(0, r.object.find_first_of("?#")));
  if (cookieUrl.path.empty() || cookieUrl.path[0] != L'/') cookieUrl.path.insert(0, L"/");
  // A Cookie header set by the caller takes the place of the stored cookies; the two are not
  // merged.
  if (!HasHeader(all, "Cookie")) {
    const std::wstring cookies = CookieTextFor(cookieUrl, std::wstring());
    if (!cookies.empty()) ok = ok && t->AddHeader("Cookie: " + Narrow(cookies));
  }
  if (!ok) return Fail(ERROR_NOT_ENOUGH_MEMORY);

  // Must come before CURLOPT_POSTFIELDS is set: curl keeps that pointer without copying, so the
  // bytes must already be in their final place. The address, by contrast, is copied by curl and
  // may stay local.
  t->SetBody(std::move(body));
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Callers read 1 KB at a time and answers are small; curl's default 16 KB
  // receive buffer per exchange in flight is most of its memory.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kCurlBufferBytes);
  // Keeps "/../" and "/./" in the path as the caller wrote them; curl would otherwise resolve
  // them.
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  // The caller receives the body as the server sent it, still compressed if it was.
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                   r.http10 ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                            : static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(PositiveSetting(L"WinInet.ConnectTimeoutMs",
                                                     kDefaultConnectTimeoutMs)));
  // Covers the whole exchange, redirects included. The smaller of the client's own limit and the
  // process-wide transfer limit applies.
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::min(
                       PositiveSetting(L"WinInet.TotalTimeoutMs", kDefaultTotalTimeoutMs),
                       ostrel_platform::TransferLimitMs())));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList());
  if (t->following()) {
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  }
  // HEAD must be announced this way, as curl would otherwise wait for a body that does not come.
  // POST has its own option, and any other verb is named as text.
  if (head && !hasBody) {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (r.verb == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
  } else if (!get) {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
  }
  // An empty POST goes through here too: without POSTFIELDS curl would ask its read callback for
  // the body. Setting POSTFIELDS turns a request into a POST, so GET and HEAD with a body state
  // their verb again.
  if (hasBody || r.verb == "POST") {
    if (get || head) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body().data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body().size()));
  }

  const Session& s = *conn.session;
  // An empty proxy name switches proxies off, including those curl takes from the environment.
  // With INTERNET_OPEN_TYPE_PRECONFIG neither branch runs and the environment applies.
  if (s.accessType == INTERNET_OPEN_TYPE_DIRECT) {
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  } else if (s.accessType == INTERNET_OPEN_TYPE_PROXY) {
    curl_easy_setopt(e, CURLOPT_PROXY, s.proxy.c_str());
    if (!s.bypass.empty()) curl_easy_setopt(e, CURLOPT_NOPROXY, s.bypass.c_str());
  }
  if (!conn.user.empty()) {
    // Answered only to a challenge, and never sent on to another host.
    curl_easy_setopt(e, CURLOPT_USERNAME, conn.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, conn.password.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }
  if (!t->Start()) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  Transfer& tr = *t;
  // Stored before pumping, so a failed exchange stays with the request and a later read reports
  // its error. The reference tr remains valid because only the owning pointer moves.
  r.transfer = std::move(t);
  tr.Pump([&] { return tr.headersDone(); });
  // Pump came back without headers, so the exchange has ended. If curl saw no error, the server
  // closed without a usable answer.
  if (!tr.headersDone()) {
    return Fail(tr.error() != ERROR_SUCCESS ? tr.error() : ERROR_HTTP_INVALID_SERVER_RESPONSE);
  }
  if (!tr.following() && !(r.record.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) &&
      IsRedirectStatus(tr.status()) && tr.finalHasLocation()) {
    // The answer stays readable: the caller may take the redirect page.
    return Fail(ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION);
  }
  return Succeed();
}

}  // namespace

// Gives the code of this thread's latest call; successful calls reset it to ERROR_SUCCESS, so read
// it before making another.
DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass,
                        DWORD flags) {
  constexpr DWORD kAsync = 0x10000000u;  // asynchronous mode is not offered
  if (flags & kAsync) return FailHandle(ERROR_INVALID_PARAMETER);
  if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
      accessType != INTERNET_OPEN_TYPE_PROXY) {
    return FailHandle(ERROR_INVALID_PARAMETER);
  }
  auto s = std::make_shared<Session>();
  s->agent = Narrow(Wide(agent));
  s->accessType = accessType;
  // The agent becomes a header line of each request opened from this session, so it is checked
  // once here.
  if (HasControl(s->agent)) return FailHandle(ERROR_INVALID_PARAMETER);
  if (accessType == INTERNET_OPEN_TYPE_PROXY) {
    s->proxy = Narrow(Wide(proxy));
    if (s->proxy.empty() || HasControl(s->proxy)) return FailHandle(ERROR_INVALID_PARAMETER);
    std::string bypass = Narrow(Wide(proxyBypass));
    for (char& c : bypass) {
      // curl separates bypass entries with commas, so "a;b c" becomes "a,b,c".
      if (c == ';' || c == ' ' || c == '\t') c = ',';
    }
    s->bypass = bypass;
  }
  ostrel_platform::EnsureCurlGlobal();
  HINTERNET h = Handles().Add(std::move(s));
  Succeed();
  return h;
}

HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT serverPort,
                           LPCWSTR userName, LPCWSTR password, DWORD service, DWORD flags,
                           DWORD_PTR /*context*/) {
  DWORD error = ERROR_SUCCESS;
  auto session = Handles().Find<Session>(internet, &error);
  if (!session) return FailHandle(error);
  // Nothing is sent here. An empty server name is refused at once, while the form of the name is
  // checked when a request is sent.
  if (!serverName || !*serverName) return FailHandle(ERROR_INVALID_PARAMETER);
  // An FTP connection can be opened and its record read back, but HttpOpenRequestW refuses to open
  // a request on it.
  if (service != INTERNET_SERVICE_HTTP && service != INTERNET_SERVICE_FTP) {
    return FailHandle(ERROR_INVALID_PARAMETER);
  }
  auto c = std::make_shared<Connection>();
  c->session = session;
  c->record.serverName = serverName;
  c->record.port = serverPort;
  // Kept apart from the text so that a null name and an empty one can be told apart in the record.
  c->record.hasUser = userName != nullptr;
  c->record.userName = Wide(userName);
  c->record.hasPassword = password != nullptr;
  c->record.password = Wide(password);
  c->record.service = service;
  c->record.flags = flags;
  c->host = Narrow(c->record.serverName);
  c->user = Narrow(c->record.userName);
  c->password = Narrow(c->record.password);
  Handles().RecordConnect(c->record);
  HINTERNET h = Handles().Add(std::move(c));
  Succeed();
  return h;
}

DWORD InternetAttemptConnect(DWORD /*reserved*/) {
  // Reports success without trying the network.
  Succeed();
  return ERROR_SUCCESS;
}

HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags,
                           DWORD_PTR /*context*/) {
  DWORD error = ERROR_SUCCESS;
  auto conn = Handles().Find<Connection>(connect, &error);
  if (!conn) return FailHandle(error);
  if (conn->record.service != INTERNET_SERVICE_HTTP) {
    return FailHandle(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  }
  auto r = std::make_shared<Request>();
  r->connection = conn;
  // A null or empty verb becomes GET, and a null or empty object becomes "/"; the record shows
  // these defaults, not the caller's null.
  r->record.verb = verb && *verb ? verb : L"GET";
  r->record.objectName = objectName && *objectName ? objectName : L"/";
  r->record.version = Wide(version);
  r->record.hasReferrer = referrer != nullptr;
  r->record.referrer = Wide(referrer);
  std::vector<std::string> accept;
  if (acceptTypes) {
    // The array ends at a null pointer. Each entry goes into the record as given, while blank ones
    // are left out of the Accept header.
    for (LPCWSTR* p = acceptTypes; *p; ++p) {
      r->record.acceptTypes.emplace_back(*p);
      std::string type = TrimBlanks(Narrow(Wide(*p)));
      if (HasControl(type)) return FailHandle(ERROR_INVALID_PARAMETER);
      if (!type.empty()) accept.push_back(type);
    }
  }
  r->record.flags = flags;
  r->verb = Narrow(r->record.verb);
  // The verb is written into the request line unescaped, so a blank or control character in it
  // must be refused here.
  if (!IsToken(r->verb)) return FailHandle(ERROR_INVALID_PARAMETER);
  r->object = Narrow(r->record.objectName);
  // Needs exactly this text; any other version, or none, is sent as HTTP/1.1.
  r->http10 = r->record.version == L"HTTP/1.0";

  Headers initial;
  if (!accept.empty()) {
    std::string joined;
    // One header carries all types: "text/html" and "image/gif" become "text/html, image/gif".
    for (const auto& a : accept) joined += (joined.empty() ? "" : ", ") + a;
    initial.emplace_back("Accept", joined);
  }
  std::string ref = Narrow(r->record.referrer);
  if (HasControl(ref)) return FailHandle(ERROR_INVALID_PARAMETER);
  if (!ref.empty()) initial.emplace_back("Referer", ref);
  if (!conn->session->agent.empty()) initial.emplace_back("User-Agent", conn->session->agent);
  {
    // No other thread can see the request yet; the lock is for the analysis.
    MutexLock lock(r->mutex);
    r->headers = std::move(initial);
  }

  Handles().RecordRequest(r->record);
  HINTERNET h = Handles().Add(std::move(r));
  Succeed();
  return h;
}

BOOL HttpAddRequestHeadersW(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                            DWORD modifiers) {
  DWORD error = ERROR_SUCCESS;
  auto r = Handles().Find<Request>(request, &error);
  if (!r) return Fail(error);
  if (!headers) return Fail(ERROR_INVALID_PARAMETER);
  Headers parsed;
  if (!ParseHeaderText(headers, headersLength, &parsed)) return Fail(ERROR_HTTP_INVALID_HEADER);

  MutexLock lock(r->mutex);
  // Works on a copy, so an error at a later line leaves the stored headers as they were. Later
  // lines see what earlier ones of the same call changed.
  Headers next = r->headers;  // applied whole or not at all
  for (auto& [name, value] : parsed) {
    auto it = FindHeader(next, name);
    if (modifiers & (HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA | HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON)) {
      if (it == next.end()) {
        next.emplace_back(name, value);
      } else if (!value.empty()) {
        // With the comma flag a stored "a" and a new "b" become "a, b", otherwise "a; b". Comma
        // wins if both flags are set, and an empty new value changes nothing.
        const char* sep = (modifiers & HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) ? ", " : "; ";
        it->second = it->second.empty() ? value : it->second + sep + value;
      }
    } else if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      if (it == next.end()) {
        // Replacing a missing header is an error unless the ADD flag is given too, which turns it
        // into an add.
        if (!(modifiers & HTTP_ADDREQ_FLAG_ADD)) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
        if (!value.empty()) next.emplace_back(name, value);
      } else if (value.empty()) {
        // Replacing with an empty value is how a caller removes a header.
        next.erase(it);
      } else {
        it->second = value;
      }
    } else if (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
      if (it != next.end()) return Fail(ERROR_HTTP_HEADER_ALREADY_EXISTS);
      next.emplace_back(name, value);
    } else {
      // With no mode flag, or with ADD alone, the header is appended even if the name is there
      // already, so both lines are sent.
      next.emplace_back(name, value);
    }
  }
  r->headers = std::move(next);
  return Succeed();
}

BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
  DWORD error = ERROR_SUCCESS;
  auto r = Handles().Find<Request>(request, &error);
  if (!r) return Fail(error);
  if (!optional && optionalLength > 0) return Fail(ERROR_INVALID_PARAMETER);
  Headers extra;
  // A length of 0 means no extra headers, even when the pointer is set.
  if (headers && headersLength != 0 && !ParseHeaderText(headers, headersLength, &extra)) {
    return Fail(ERROR_HTTP_INVALID_HEADER);
  }
  std::string body;
  // The body is copied, so the caller's buffer is free again when the call returns.
  if (optionalLength > 0) body.assign(static_cast<const char*>(optional), optionalLength);
  MutexLock lock(r->mutex);
  return Send(*r, std::move(body), extra);
}

// Opens an upload without contacting the server: the first piece and the headers are kept until
// HttpEndRequestW sends them. Calling it again starts over and drops what was gathered.
BOOL HttpSendRequestExW(HINTERNET request, LPINTERNET_BUFFERSW buffersIn,
                        LPINTERNET_BUFFERSW /*buffersOut*/, DWORD /*flags*/,
                        DWORD_PTR /*context*/) {
  DWORD error = ERROR_SUCCESS;
  auto r = Handles().Find<Request>(request, &error);
  if (!r) return Fail(error);
  Headers extra;
  std::string first;
  if (buffersIn) {
    if (buffersIn->lpcszHeader && buffersIn->dwHeadersLength != 0 &&
        !ParseHeaderText(buffersIn->lpcszHeader, buffersIn->dwHeadersLength, &extra)) {
      return Fail(ERROR_HTTP_INVALID_HEADER);
    }
    if (buffersIn->dwBufferLength > 0) {
      if (!buffersIn->lpvBuffer) return Fail(ERROR_INVALID_PARAMETER);
      first.assign(static_cast<const char*>(buffersIn->lpvBuffer), buffersIn->dwBufferLength);
    }
  }
  const long long cap = PositiveSetting(L"WinInet.MaxUploadBytes", kDefaultMaxUploadBytes);
  if (static_cast<long long>(first.size()) > cap) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  MutexLock lock(r->mutex);
  r->transfer.reset();
  r->writing = true;
  r->upload = std::move(first);
  r->uploadHeaders = std::move(extra);
  return Succeed();
}

BOOL InternetWriteFile(HINTERNET file, LPCVOID buffer, DWORD numberOfBytesToWrite,
                       LPDWORD numberOfBytesWritten) {
  if (!numberOfBytesWritten) return Fail(ERROR_INVALID_PARAMETER);
  *numberOfBytesWritten = 0;
  DWORD error = ERROR_SUCCESS;
  auto r = Handles().Find<Request>(file, &error);
  if (!r) return Fail(error);
  if (!buffer && numberOfBytesToWrite > 0) return Fail(ERROR_INVALID_PARAMETER);
  MutexLock lock(r->mutex);
  if (!r->writing) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  const long long cap = PositiveSetting(L"WinInet.MaxUploadBytes", kDefaultMaxUploadBytes);
  // Counts what is already held: with a cap of 100 and 90 bytes gathered, a piece of 20 is
  // refused. The 90 bytes stay and the upload remains open.
  if (static_cast<long long>(r->upload.size()) + numberOfBytesToWrite > cap) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  r->upload.append(static_cast<const char*>(buffer), numberOfBytesToWrite);
  *numberOfBytesWritten = numberOfBytesToWrite;
  return Succeed();
}

BOOL HttpEndRequestW(HINTERNET request, LPINTERNET_BUFFERSW /*buffersOut*/, DWORD /*flags*/,
                     DWORD_PTR /*context*/) {
  DWORD error = ERROR_SUCCESS;
  auto r = Handles().Find<Request>(request, &error);
  if (!r) return Fail(error);
  MutexLock lock(r->mutex);
  // Send clears writing, so a second call without a new HttpSendRequestExW fails here instead of
  // sending an empty request.
  if (!r->writing) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  std::string body = std::move(r->upload);
  Headers extra = std::move(r->uploadHeaders);
  // A moved-from string or vector has no promised content, so both are emptied explicitly.
  r->upload.clear();
  r->uploadHeaders.clear();
  return Send(*r, std::move(body), extra);
}

// Waits until the buffer can be filled or the exchange ends. An answer of 2500 bytes read 1024 at
// a time gives 1024, 1024 and 452, then TRUE with a count of 0, which marks the end.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead,
                      LPDWORD numberOfBytesRead) {
  if (!numberOfBytesRead) return Fail(ERROR_INVALID_PARAMETER);
  *numberOfBytesRead = 0;
  DWORD error = ERROR_SUCCESS;
  auto r = Handles().Find<Request>(file, &error);
  if (!r) return Fail(error);
  if (!buffer && numberOfBytesToRead > 0) return Fail(ERROR_INVALID_PARAMETER);
  MutexLock lock(r->mutex);
  Transfer* t = r->transfer.get();
  if (!t) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (numberOfBytesToRead == 0) return Succeed();
  t->Pump([&] { return t->available() >= numberOfBytesToRead; });
  size_t k = t->Take(static_cast<char*>(buffer), numberOfBytesToRead);
  // Bytes that arrived before a failure are handed out first; the error shows at the read that
  // finds nothing left.
  if (k > 0) {
    *numberOfBytesRead = static_cast<DWORD>(k);
    return Succeed();
  }
  if (t->done() && t->error() == ERROR_SUCCESS) return Succeed();
  return Fail(t->error() != ERROR_SUCCESS ? t->error() : ERROR_INTERNET_INTERNAL_ERROR);
}

BOOL InternetCloseHandle(HINTERNET handle) {
  // Receives the registry's reference, which is released on return, after the registry lock is
  // free. If another thread is still using the object, it is destroyed when that thread lets go.
  Object removed;
  if (!Handles().Remove(handle, &removed)) return Fail(ERROR_INVALID_HANDLE);
  return Succeed();
}

// Takes the cookie in either of two forms: a separate name with the value as data, or a null or
// empty name with data such as "id=7; path=/app; secure". A cookie with the same host, path and
// name is replaced.
BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR cookieName, LPCWSTR cookieData) {
  CookieUrl u;
  if (!ParseCookieUrl(url, &u)) return Fail(ERROR_INTERNET_INVALID_URL);
  if (!cookieData) return Fail(ERROR_INVALID_PARAMETER);
  std::wstring data(cookieData);
  std::vector<std::wstring> parts;
  size_t pos = 0;
  while (true) {
    // Cuts the data at semicolons; the first part is the cookie itself and the rest are
    // attributes. At least one part results, so parts[0] exists even for empty data.
    size_t semi = data.find(L';', pos);
    parts.push_back(TrimW(data.substr(pos, semi == std::wstring::npos ? std::wstring::npos : semi - pos)));
    if (semi == std::wstring::npos) break;
    pos = semi + 1;
  }
  CookieEntry c;
  c.host = u.host;
  c.path = DefaultCookiePath(u.path);
  if (cookieName && *cookieName) {
    c.name = TrimW(cookieName);
    // With a separate name the whole first part is the value, so an "=" in it stays.
    c.value = parts[0];
  } else {
    size_t eq = parts[0].find(L'=');
    if (eq == std::wstring::npos) return Fail(ERROR_INVALID_PARAMETER);
    c.name = TrimW(parts[0].substr(0, eq));
    c.value = TrimW(parts[0].substr(eq + 1));
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    // Attribute names are matched in lower case, but the path is taken from the original text, as
    // its case matters. Attributes other than path and secure are ignored.
    std::wstring attr = LowerAscii(parts[i]);
    if (attr.rfind(L"path=", 0) == 0) {
      std::wstring p = TrimW(parts[i].substr(5));
      if (!p.empty() && p[0] == L'/') c.path = p;
    } else if (attr == L"secure") {
      c.secure = true;
    }
  }
  // The name may hold no "=" or blank, since the joined "name=value" text could not be told apart
  // again.
  if (c.name.empty() || c.name.find_first_of(L"= \t") != std::wstring::npos ||
      !CookieTextOk(c.name) || !CookieTextOk(c.value) || !CookieTextOk(c.path) ||
      c.path.find(L' ') != std::wstring::npos) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  MutexLock lock(g_cookieMutex);
  // Replacing in place keeps the cookie's position, and so its place in the Cookie header.
  auto it = std::find_if(g_cookies.begin(), g_cookies.end(), [&](const CookieEntry& e) {
    return e.host == c.host && e.path == c.path && e.name == c.name;
  });
  if (it != g_cookies.end()) {
    *it = std::move(c);
  } else {
    g_cookies.push_back(std::move(c));
  }
  return Succeed();
}

BOOL InternetGetCookieW(LPCWSTR url, LPCWSTR cookieName, LPWSTR cookieData, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  CookieUrl u;
  if (!ParseCookieUrl(url, &u)) return Fail(ERROR_INTERNET_INVALID_URL);
  std::wstring name = cookieName ? TrimW(cookieName) : std::wstring();
  const std::wstring text = CookieTextFor(u, name);
  if (text.empty()) return Fail(ERROR_NO_MORE_ITEMS);
  // Sizes are in characters and include the terminator: "a=1" needs 4. A null or short buffer gets
  // that number back through size, so a caller can ask first and then allocate.
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!cookieData || *size < needed) {
    *size = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::wmemcpy(cookieData, text.c_str(), needed);
  *size = needed;
  return Succeed();
}

namespace ostrel_platform {

// Called before curl is used, when a session is opened and again at each send; repeated calls cost
// only the check of the static.
void EnsureCurlGlobal() {
  // A function-local static: thread-safe, and run once for the process.
  static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)init;
}

long long TransferLimitMs() {
  // At most about 24 days, so that curl's own deadline arithmetic stays in range.
  return std::min<long long>(PositiveSetting(L"Net.TransferLimitMs", kDefaultTransferLimitMs),
                             0x7FFFFFFF);
}

// Copies the record out, so the result stays valid after the handle is closed. A null out turns
// the call into a test of whether the handle is a connection.
bool WinInetConnectInfo(HINTERNET connect, WinInetConnectRecord* out) {
  DWORD error = ERROR_SUCCESS;
  auto c = Handles().Find<Connection>(connect, &error);
  if (!c) return false;
  if (out) *out = c->record;
  return true;
}

bool WinInetRequestInfo(HINTERNET request, WinInetRequestRecord* out) {
  DWORD error = ERROR_SUCCESS;
  auto r = Handles().Find<Request>(request, &error);
  if (!r) return false;
  if (out) *out = r->record;
  return true;
}

bool WinInetLastConnect(WinInetConnectRecord* out) { return Handles().LastConnect(out); }

bool WinInetLastOpenRequest(WinInetRequestRecord* out) { return Handles().LastRequest(out); }

// Counts sessions, connections and requests together, as long as their handles are not closed.
size_t WinInetOpenHandleCount() { return Handles().Count(); }

void WinInetClearCookies() {
  // Requests already sent keep the Cookie header they were built with; the next send finds an
  // empty list.
  MutexLock lock(g_cookieMutex);
  g_cookies.clear();
}

}  // namespace ostrel_platform
