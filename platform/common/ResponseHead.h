// The status line's code with the headers of one answer, for a caller that
// must tell an answer about the resource from an error page: the request
// CNetOperation::GetResponseInfos makes (stopped at the first body byte),
// which hands on only the headers.
#pragma once

#include <string>

#include "common/CNetOperation.h"

namespace ostrel_common {

struct ResponseHead {
  long status = 0;  // final answer's status; 0 on a transport failure
  HeaderMap headers;  // empty on a transport failure
  bool Is2xx() const { return status >= 200 && status < 300; }
};

ResponseHead GetResponseHead(const std::string& url, bool follow);

}  // namespace ostrel_common
