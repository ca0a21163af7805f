// Base of the requests whose services answer in the binary record stream.
//
// A subclass constructor fills `url` (no query) and `params` ("&k=v" pairs,
// values through the transport's URLEncode or IntToString) and sets
// `isPost`; its Parse reads the records into its own result fields. One
// object is built, executed once and read by one worker thread.
#pragma once

#include <string>

#include "web/CNetStreamExport.h"
#include "web/IHttpInterface.h"

namespace VxNetResponse {

class BaseRequest {
 public:
  // `transport` is not owned and must outlive the request.
  explicit BaseRequest(IHttpInterface* transport);

  // Sends the request and hands the answer to Parse. True when the answer's
  // total length matched the bytes received and Parse ran (its own result
  // does not count); false otherwise, with Parse not called. An empty answer
  // (nothing came) passes and parses as no records; an answer over the
  // transport's cap fails (W3CHttp hands back a text Load refuses).
  bool Execute(const std::wstring& cuid);

  // Reads the records of one answer. The base reads nothing.
  virtual bool Parse(CNetStreamExport* stream);

  IHttpInterface* http;
  std::string url;
  bool isPost = false;
  std::string params;
  std::string response;  // raw bytes of the last answer

 protected:
  // Requests live on the worker's stack as their own class and are never
  // deleted through the base.
  ~BaseRequest() = default;
  BaseRequest(const BaseRequest&) = default;
  BaseRequest& operator=(const BaseRequest&) = default;
};

}  // namespace VxNetResponse
