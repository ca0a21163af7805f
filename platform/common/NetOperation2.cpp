#include "common/NetOperation2.h"

#include "common/CurlSession.h"

int NetOperation2::Get(const std::string& url, DWORD timeoutMs, IHttpInvoke* cb) {
  if (!cb) return -1;
  ostrel_common::CurlSession s(url, true);
  if (!s.handle()) return CURLE_FAILED_INIT;
  if (timeoutMs > 0) curl_easy_setopt(s.handle(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  s.SetProgress([cb](curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    return cb->Progress(static_cast<double>(dlTotal), static_cast<double>(dlNow),
                        static_cast<double>(ulTotal), static_cast<double>(ulNow));
  });
  s.SetSink([cb](const char* data, size_t n) { return cb->Write(data, 1, n); },
            /*successOnly=*/true);
  CURLcode rc = s.Perform();
  if (rc != CURLE_OK) return static_cast<int>(rc);
  long status = s.Status();
  if (status < 200 || status >= 300) return status > 0 ? static_cast<int>(status) : -1;
  return 0;
}
