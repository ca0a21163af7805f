/*
 * Gathers a W3Client answer piece by piece into one string, stopping at its end, at a failed read
 * or before the piece that would pass the cap.
 */
#include "web/W3ReadAll.h"

#include "web/W3Client.h"
#include "win32/Settings.h"

namespace {
constexpr long long kDefaultMaxAnswerBytes = 8LL * 1024 * 1024;
}  // namespace

W3CappedRead W3ReadAllWithCap(W3Client& client, size_t cap) {
  W3CappedRead read;
  char piece[W3Client::kResponseChunk];
  for (;;) {
    const int n = client.Response(piece);
    if (n < 1) {
      read.cutShort = client.ResponseFailed();
      break;
    }
    // bytes never grows past cap, so this subtraction cannot wrap, while bytes.size() + n could
    // for a huge cap.
    if (static_cast<size_t>(n) > cap - read.bytes.size()) {
      read.overCap = true;
      break;
    }
    read.bytes.append(piece, static_cast<size_t>(n));
  }
  return read;
}

size_t W3AnswerCapSetting() {
  const long long cap =
      ostrel_platform::GetSettingInt(L"Net.MaxBinaryAnswerBytes", kDefaultMaxAnswerBytes);
  return static_cast<size_t>(cap > 0 ? cap : kDefaultMaxAnswerBytes);
}
