// One libcurl easy handle set up the way every call of this library needs:
// http and https only (redirects too), connect and stall time-outs and the
// whole-transfer limit ("Net.TransferLimitMs") from the settings,
// final-answer headers collected, the address escaped (EscapeUrl), and no
// "Expect: 100-continue" on a body (a peer need not answer 100).
// Internal to this library.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <string>

#include "common/CNetOperation.h"

namespace ostrel_common {

class CurlSession {
 public:
  // Return false to stop the transfer.
  using BodySink = std::function<bool(const char* data, size_t n)>;
  // Return true to stop the transfer.
  using ProgressHook = std::function<bool(curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                          curl_off_t ulNow)>;

  CurlSession(const std::string& url, bool follow);
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  CURL* handle() const { return curl_; }
  // successOnly: the body of an answer that is not 2xx stops the transfer
  // before it reaches the sink.
  void SetSink(BodySink sink, bool successOnly = false) {
    sink_ = std::move(sink);
    successOnly_ = successOnly;
  }
  void SetProgress(ProgressHook hook) { progress_ = std::move(hook); }
  // No byte either way for ms (> 0) ends the transfer; replaces the
  // "Net.StallTimeoutMs" limit. Not a limit on the whole transfer.
  void SetStallMs(long long ms) { stallMs_ = ms; }
  // Run the transfer. CURLE_WRITE_ERROR means a sink stopped it.
  CURLcode Perform();

  long Status() const;  // final HTTP status, 0 when none
  const HeaderMap& Headers() const { return headers_; }
  bool StoppedBySink() const { return stoppedBySink_; }

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                        curl_off_t ulNow);

  CURL* curl_;
  curl_slist* requestHeaders_ = nullptr;
  BodySink sink_;
  HeaderMap headers_;
  ProgressHook progress_;
  bool successOnly_ = false;
  // With successOnly_: the current answer's status, read at its first body
  // byte; 0 until then and after each new status line.
  long bodyStatus_ = 0;
  bool stoppedBySink_ = false;
  long long stallMs_ = 0;
  // Stall clock: the last time a byte moved either way.
  curl_off_t lastDl_ = 0, lastUl_ = 0;
  std::chrono::steady_clock::time_point lastMove_;
};

// The address with every byte a URL cannot carry raw (<= 0x20, 0x7F, >= 0x80)
// written as "%XX" (upper-case hex), as the WinINet layer sends its request
// paths; everything else, "#" (the fragment) and "%" included, is kept.
std::string EscapeUrl(const std::string& url);

// A sink collecting the body in `out` up to "Net.MaxBodyBytes"; more is a
// failure.
CurlSession::BodySink CappedStringSink(std::string& out);

}  // namespace ostrel_common
