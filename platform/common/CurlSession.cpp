#include "common/CurlSession.h"

#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "win32/Settings.h"
#include "win32/UrlEscape.h"
#include "win32/WinInet.h"

namespace ostrel_common {

namespace {
// Load-time initialisation, so that the first transfer never races a thread.
struct CurlGlobalAtLoad {
  CurlGlobalAtLoad() { ostrel_platform::EnsureCurlGlobal(); }
} curlGlobalAtLoad;
}  // namespace

CurlSession::CurlSession(const std::string& url, bool follow) : curl_(curl_easy_init()) {
  if (!curl_) return;
  const long long connectMs = ostrel_platform::GetSettingInt(L"Net.ConnectTimeoutMs", 60000);
  const long long stallMs = ostrel_platform::GetSettingInt(L"Net.StallTimeoutMs", 30000);
  const long long maxRedirects = ostrel_platform::GetSettingInt(L"Net.MaxRedirects", 10);

  curl_easy_setopt(curl_, CURLOPT_URL, EscapeUrl(url).c_str());  // curl keeps a copy
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, static_cast<long>(maxRedirects));
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 4096L);
  if (connectMs > 0) curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
  // No byte in either direction for stallMs ends the transfer. curl's own
  // low-speed check averages over several seconds, so a server that stalls
  // after a burst would be noticed late; the progress callback, called at
  // least once a second while idle, watches instead, from the moment the
  // connection stands (before that the connect time-out applies).
  stallMs_ = stallMs;
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlSession::OnProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  // A server that drips a byte now and then never stalls; this bounds the
  // whole transfer, connect included.
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(ostrel_platform::TransferLimitMs()));
  curl_easy_setopt(curl_, CURLOPT_USERAGENT, "Ostrel/1.0");
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlSession::OnBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CurlSession::OnHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  // An empty "Expect:" keeps curl from asking for 100-continue before a
  // large body.
  requestHeaders_ = curl_slist_append(nullptr, "Expect:");
  if (requestHeaders_) curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, requestHeaders_);
}

CurlSession::~CurlSession() {
  if (curl_) curl_easy_cleanup(curl_);
  curl_slist_free_all(requestHeaders_);  // after the handle that points at it
}

CURLcode CurlSession::Perform() {
  if (!curl_) return CURLE_FAILED_INIT;
  lastMove_ = std::chrono::steady_clock::now();
  return curl_easy_perform(curl_);
}

long CurlSession::Status() const {
  long code = 0;
  if (curl_) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

size_t CurlSession::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* s = static_cast<CurlSession*>(self);
  size_t n = size * count;
  if (s->successOnly_) {
    if (s->bodyStatus_ == 0) s->bodyStatus_ = s->Status();
    if (s->bodyStatus_ < 200 || s->bodyStatus_ >= 300) {
      s->stoppedBySink_ = true;  // an error page is not the body
      return CURL_WRITEFUNC_ERROR;
    }
  }
  if (s->sink_ && !s->sink_(data, n)) {
    s->stoppedBySink_ = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

int CurlSession::OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                            curl_off_t ulNow) {
  auto* s = static_cast<CurlSession*>(self);
  auto now = std::chrono::steady_clock::now();
  curl_off_t connected = 0;
  curl_easy_getinfo(s->curl_, CURLINFO_CONNECT_TIME_T, &connected);
  if (connected == 0) {
    s->lastMove_ = now;  // still connecting: the connect time-out rules
  } else if (dlNow != s->lastDl_ || ulNow != s->lastUl_) {
    s->lastDl_ = dlNow;
    s->lastUl_ = ulNow;
    s->lastMove_ = now;
  } else if (s->stallMs_ > 0 &&
             now - s->lastMove_ >= std::chrono::milliseconds(s->stallMs_)) {
    return 1;  // CURLE_ABORTED_BY_CALLBACK
  }
  if (s->progress_ && s->progress_(dlTotal, dlNow, ulTotal, ulNow)) return 1;
  return 0;
}

size_t CurlSession::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* s = static_cast<CurlSession*>(self);
  size_t n = size * count;
  s->lastMove_ = std::chrono::steady_clock::now();
  std::string line(data, n);
  if (line.compare(0, 5, "HTTP/") == 0) {
    s->headers_.clear();  // a new answer (after a redirect or a 1xx)
    s->bodyStatus_ = 0;
    return n;
  }
  size_t colon = line.find(':');
  if (colon != std::string::npos && colon > 0)
    s->headers_[CStrOperation::trim(line.substr(0, colon))] =
        CStrOperation::trim(line.substr(colon + 1));
  return n;
}

std::string EscapeUrl(const std::string& url) {
  std::string out;
  ostrel_platform::AppendUrlEscaped(out, url, /*alsoHash=*/false);
  return out;
}

CurlSession::BodySink CappedStringSink(std::string& out) {
  const long long cap = CNetOperation::MaxBodyBytes();
  return [&out, cap](const char* data, size_t n) {
    if (static_cast<long long>(out.size() + n) > cap) return false;
    out.append(data, n);
    return true;
  };
}

}  // namespace ostrel_common
