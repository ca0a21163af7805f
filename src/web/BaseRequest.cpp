/*
 * Runs one request: adds the cuid to the address, sends it by POST or GET, then loads the answer
 * into a reader for Parse.
 */
#include "web/BaseRequest.h"

#include <utility>

#include "web/NetInfoHeler.h"

namespace VxNetResponse {

BaseRequest::BaseRequest(IHttpInterface* transport) : http(transport) {}

bool BaseRequest::Execute(const std::wstring& cuid) {
  NetInfoHeler* info = NetInfoHeler::GetInstance();
  url = info->AddURLcuidParam(url, cuid);
  response.clear();
  std::string answer;
  // Without a transport the answer stays empty, which Load accepts, so Parse still runs.
  if (http != nullptr) {
    if (isPost) {
      params = info->AddURLcuidParam(params, cuid);
      answer = http->Post(url, params);
    } else {
      url = info->AddURLcuidParam(url, cuid);
      answer = http->Get(url, params);
    }
  }
  response = std::move(answer);

  // The reader points into response, which must stay unchanged until Parse returns.
  CNetStreamExport reader;
  if (!reader.Load(response.data(), response.size())) return false;
  Parse(&reader);
  return true;
}

bool BaseRequest::Parse(CNetStreamExport*) { return false; }

}  // namespace VxNetResponse
