/*
 * Sends each GET or POST through a fresh W3Client and returns the whole answer as one string. Get
 * and Post split the URL, then Fetch serves both and tells them apart by the body pointer. What
 * W3Client throws while connecting ends in Fetch.
 */
#include "web/W3CHttp.h"

#include <utility>

#include "common/CNetOperation.h"
#include "web/W3Client.h"
#include "web/W3ReadAll.h"

namespace VxNetResponse {

std::string W3CHttp::Get(const std::string& url, const std::string& params) {
  std::string host;
  std::string path;
  if (!ParseUrl(url, host, path)) return std::string();
  // With a "?" already in the path nothing is put between, so params must then bring its own "&".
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
  const size_t cap = W3AnswerCapSetting();
  W3CappedRead read;
  W3Client client;
  if (body == nullptr) {
    client.allowRedirect = allowRedirect;
  } else {
    client.rawPostData = *body;
  }
  try {
    if (client.Connect(host) && client.Request(path, kind)) read = W3ReadAllWithCap(client, cap);
  } catch (...) {
    // A failed connect ends with the bytes read so far (none).
  }
  client.Close();
  // A body cut short is refused like an oversized one, so a partial answer is not taken for a
  // whole one.
  if (read.overCap || read.cutShort) return std::string(kRefusedAnswer, sizeof kRefusedAnswer - 1);
  return std::move(read.bytes);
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
