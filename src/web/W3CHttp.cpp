#include "web/W3CHttp.h"

#include "common/CNetOperation.h"
#include "web/W3Client.h"
#include "win32/Settings.h"

namespace VxNetResponse {
namespace {

constexpr long long kDefaultMaxAnswerBytes = 8LL * 1024 * 1024;
constexpr size_t kPieceBytes = W3Client::kResponseChunk;

}  // namespace

std::string W3CHttp::Get(const std::string& url, const std::string& params) {
  std::string host;
  std::string path;
  if (!ParseUrl(url, host, path)) return std::string();
  if (path.find('?') == std::string::npos) path += '?';
  path += params;
  return Fetch(host, path, 0, nullptr);
}

std::string W3CHttp::Post(const std::string& url, const std::string& data) {
  std::string host;
  std::string path;
  if (!ParseUrl(url, host, path)) return std::string();
  return Fetch(host, path, 1, &data);
}

std::string W3CHttp::Fetch(const std::string& host, const std::string& path, int kind,
                           const std::string* body) {
  long long limit =
      ostrel_platform::GetSettingInt(L"Net.MaxBinaryAnswerBytes", kDefaultMaxAnswerBytes);
  if (limit <= 0) limit = kDefaultMaxAnswerBytes;
  std::string answer;
  W3Client client;
  if (body == nullptr) {
    client.allowRedirect = allowRedirect;
  } else {
    client.rawPostData = *body;
  }
  try {
    if (client.Connect(host) && client.Request(path, kind)) {
      char piece[kPieceBytes] = {};
      for (;;) {
        const int n = client.Response(piece);
        if (n < 1) break;
        // Past the cap the answer ends as if cut short: its length check
        // fails, so the request fails rather than parsing as empty.
        if (static_cast<long long>(answer.size()) + n > limit) break;
        answer.append(piece, static_cast<size_t>(n));
      }
    }
  } catch (...) {
    // A failed connect ends with the bytes read so far (none).
  }
  client.Close();
  return answer;
}

std::string W3CHttp::IntToString(int value) { return std::to_string(value); }

std::string W3CHttp::URLEncode(const std::string& text) { return CNetOperation::URLEncode(text); }

bool W3CHttp::ParseUrl(const std::string& url, std::string& host, std::string& path) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const size_t hostStart = scheme + 3;
  const size_t slash = url.find('/', hostStart);
  if (slash == std::string::npos) return false;
  host = url.substr(hostStart, slash - hostStart);
  path = url.substr(slash);
  return true;
}

}  // namespace VxNetResponse
