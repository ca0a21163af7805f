// Transport of the binary-answer requests. W3CHttp is the implementation the
// module uses; tests may put their own in its place.
#pragma once

#include <string>

namespace VxNetResponse {

class IHttpInterface {
 public:
  // The answer bytes; empty when nothing came. `params` is the parameter text
  // ("&k=v" pairs), appended to the query.
  virtual std::string Get(const std::string& url, const std::string& params) = 0;
  // The answer bytes of a POST with `data` as its form body.
  virtual std::string Post(const std::string& url, const std::string& data) = 0;
  virtual std::string IntToString(int value) = 0;
  virtual std::string URLEncode(const std::string& text) = 0;
  // Splits "scheme://host/path?query" into the host text (port included) and
  // the path with its query. False without "://" or without a "/" after it.
  virtual bool ParseUrl(const std::string& url, std::string& host, std::string& path) = 0;

 protected:
  // Transports live on their user's stack and are never deleted through the
  // interface.
  ~IHttpInterface() = default;
};

}  // namespace VxNetResponse
