// The binary-answer requests of the rankings and the editor picks. Each pair
// (main host, store host) shares one parser; only the address and the
// parameter text differ.
#pragma once

#include <vector>

#include "catalogue/RankSoftsMsg.h"
#include "catalogue/SoftQueryParams.h"
#include "web/BaseRequest.h"
#include "web/WebHosts.h"

// The parsers, also for later requests that answer with the same records.
// Each returns false and leaves `out` empty when the status is not positive
// or the outer structure is missing.
bool ParseRankSoftGroups(VxNetResponse::CNetStreamExport& stream, std::vector<RankSoftGroup>& out);
bool ParseEditerRecommendItems(VxNetResponse::CNetStreamExport& stream,
                               std::vector<EditerRecommendItem>& out);

// A GET of the four device values whose answer `parse` reads into `result`.
// The main-host variants send the IMEI, the store-host variants do not.
template <class Result,
          bool (*parse)(VxNetResponse::CNetStreamExport&, Result&)>
class SoftListRequest : public VxNetResponse::BaseRequest {
 public:
  bool Parse(VxNetResponse::CNetStreamExport* stream) override { return parse(*stream, result); }

  Result result;

 protected:
  SoftListRequest(VxNetResponse::IHttpInterface* transport, const SoftQueryParams& query,
                  WebHostKind kind, const wchar_t* path)
      : BaseRequest(transport) {
    url = BuildWebUrlUtf8(kind, path);
    params = SoftQueryText(*transport, query, kind == WebHostKind::Main);
  }
};

using RankSoftsRequest = SoftListRequest<std::vector<RankSoftGroup>, ParseRankSoftGroups>;
using EditerRequest = SoftListRequest<std::vector<EditerRecommendItem>, ParseEditerRecommendItems>;

class GetRankSofts : public RankSoftsRequest {
 public:
  GetRankSofts(VxNetResponse::IHttpInterface* http, SoftQueryParams params)
      : RankSoftsRequest(http, params, WebHostKind::Main, L"/protocol/GetRankSofts") {}
};

class GetRankSoftsForGenuine : public RankSoftsRequest {
 public:
  GetRankSoftsForGenuine(VxNetResponse::IHttpInterface* http, SoftQueryParams params)
      : RankSoftsRequest(http, params, WebHostKind::Store, L"/controller.ashx?act=getranksofts") {}
};

class GetRecommendSoftsByEditer : public EditerRequest {
 public:
  GetRecommendSoftsByEditer(VxNetResponse::IHttpInterface* http, SoftQueryParams params)
      : EditerRequest(http, params, WebHostKind::Main, L"/protocol/GetRecommendSoftsByEditer") {}
};

class GetRecommendSoftsByEditerForGenuine : public EditerRequest {
 public:
  GetRecommendSoftsByEditerForGenuine(VxNetResponse::IHttpInterface* http, SoftQueryParams params)
      : EditerRequest(http, params, WebHostKind::Store,
                      L"/controller.ashx?act=getrecommendsoftsbyediter") {}
};
