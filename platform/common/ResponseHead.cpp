#include "common/ResponseHead.h"

#include "common/CurlSession.h"

namespace ostrel_common {

ResponseHead GetResponseHead(const std::string& url, bool follow) {
  CurlSession s(url, follow);
  if (!s.handle()) return {};
  s.SetSink([](const char*, size_t) { return false; });
  const CURLcode rc = s.Perform();
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && s.StoppedBySink())) return {};
  return ResponseHead{s.Status(), s.Headers()};
}

}  // namespace ostrel_common
