#include "common/NetOperation2.h"

#include "common/CurlSession.h"
#include "win32/Settings.h"

int NetOperation2::Get(const std::string& url, DWORD timeoutMs, IHttpInvoke* cb) {
  if (!cb) return -1;
  ostrel_common::CurlSession s(url, true);
  if (!s.handle()) return CURLE_FAILED_INIT;
  // A stall limit: a large body on a slow link finishes as long as bytes keep
  // coming. "Net.StallTimeoutMs" stays the upper bound.
  const long long settingMs = ostrel_platform::GetSettingInt(L"Net.StallTimeoutMs", 30000);
  const long long stallMs = static_cast<long long>(timeoutMs);
  if (stallMs > 0 && (settingMs <= 0 || stallMs < settingMs)) s.SetStallMs(stallMs);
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
