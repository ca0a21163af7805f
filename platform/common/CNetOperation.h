// Blocking HTTP on the caller's thread (one transfer per call). Only http and
// https are fetched, on redirects too. `follow` true follows redirects (up
// to the setting "Net.MaxRedirects", default 10).
// Time-outs: "Net.ConnectTimeoutMs" (default 60000) to connect,
// "Net.StallTimeoutMs" (default 30000): a transfer that receives no byte for
// that long fails, and "Net.TransferLimitMs" (default 1800000): a transfer
// that lasts longer than that in all fails, however steadily bytes come.
// Bodies held in memory are capped by "Net.MaxBodyBytes" (default 64 MiB);
// reaching the cap is a failure. Bytes an address cannot carry raw (<= 0x20,
// 0x7F, >= 0x80) are sent as "%XX"; "#" stays the fragment. A POST never
// waits for "100 Continue".
#pragma once

#include <map>
#include <string>

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using HeaderMap = std::map<std::string, std::string, CaseInsensitiveLess>;

class CNetOperation {
 public:
  // The body whatever the status; empty on a transport failure, a stall, a
  // transfer past its limit or a body over the cap.
  static std::string Get(const std::string& url, bool follow = true);
  static std::string Post(const std::string& url, const std::string& body);

  // True only for a complete 2xx body, written through a temporary file in
  // the target's folder (created when missing) and renamed into place; on
  // any failure the file that was there before is left as it was. Capped by
  // "Net.MaxDownloadBytes" (default 2 GiB).
  static bool DownloadFile(const std::string& url, const std::wstring& path, bool follow = true);
  // The same with a cap of the caller's: a body past maxBytes ends the
  // transfer at once, with no more than maxBytes written.
  static bool DownloadFile(const std::string& url, const std::wstring& path, bool follow,
                           long long maxBytes);

  // One request that never follows: the Location header of a 3xx answer,
  // else empty. `flag` is accepted for the callers' sake and not used.
  static std::string GetLocation(const std::string& url, bool flag);

  // The headers of the final answer (after redirects when follow), names
  // looked up without regard to case; a repeated header keeps its last
  // value. Empty on a transport failure.
  static HeaderMap GetResponseInfos(const std::string& url, bool follow);

  // The cap of bodies held in memory: "Net.MaxBodyBytes" (default 64 MiB).
  static long long MaxBodyBytes();

  // Content-Length of the final answer to a HEAD request, 0 when unknown or
  // on failure; `type` gets Content-Type (empty when none).
  static long long GetContentLengthAndType(const std::string& url, std::string& type, bool follow);

  // Letters and digits pass, space becomes "+", every other byte "%XX"
  // (upper-case hex). Wide text is encoded as UTF-8 first (wide in, narrow
  // out).
  static std::string URLEncode(const std::string& text);
  static std::string URLEncode(const std::wstring& text);
  // "+" becomes space, "%XX" the byte; a malformed escape stays as it is.
  static std::string URLDecode(const std::string& text);
  // As URLDecode, plus "%uXXXX" escapes (UTF-16 code units, surrogate pairs
  // joined; a lone surrogate becomes U+FFFD). "%XX" bytes are read as UTF-8.
  static std::wstring UnicodeURLDecode(const std::wstring& text);

  // "scheme://host[:port]/path?query": host gets "host[:port]" as written,
  // path the text from the first "/" after it (query included), "/" when
  // none. A text without "://" is read as host[/path]. False when no host.
  static bool ParseUrl(const std::string& url, std::string& host, std::string& path);
  // The host name alone (no port, no user part); empty when none.
  static std::string GetUrlHost(const std::string& url);
};
