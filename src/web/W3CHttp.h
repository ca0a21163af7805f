// The transport of the binary-answer requests over W3Client.
//
// Every address is plain HTTP: only the host text reaches Connect, so the
// scheme of the URL is not used and the port is 80 unless the host text
// names one. No time-out of its own and no retry: a failed connect or
// request gives an empty answer.
//
// An answer longer than the setting "Net.MaxBinaryAnswerBytes" (default
// 8 MiB; answers are kilobytes) is not read on: Get and Post hand back
// kRefusedAnswer instead, a text whose total length reads -1, which
// CNetStreamExport::Load refuses whatever the answer's header said. So
// Execute returns false and Parse never runs (an empty text would pass).
#pragma once

#include <string>

#include "web/IHttpInterface.h"

namespace VxNetResponse {

class W3CHttp : public IHttpInterface {
 public:
  explicit W3CHttp(bool allowRedirect = true) : allowRedirect(allowRedirect) {}

  // GET of the path with "?" (unless it holds one) and `params` appended as
  // they stand.
  std::string Get(const std::string& url, const std::string& params) override;
  // POST of `data` as the raw form body; redirects stay allowed whatever
  // allowRedirect says.
  std::string Post(const std::string& url, const std::string& data) override;
  std::string IntToString(int value) override;
  // ASCII letters and digits pass, a space becomes "+", every other byte
  // "%XX" with upper-case hex digits.
  std::string URLEncode(const std::string& text) override;
  bool ParseUrl(const std::string& url, std::string& host, std::string& path) override;

  // Applies to GET only.
  bool allowRedirect;

  // The answer of a request whose body passed the cap (4 bytes, -1).
  static constexpr char kRefusedAnswer[] = "\xff\xff\xff\xff";

 private:
  std::string Fetch(const std::string& host, const std::string& path, int kind,
                    const std::string* body);
};

}  // namespace VxNetResponse
