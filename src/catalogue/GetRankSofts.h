// The binary-answer requests of the rankings and the editor picks. Each pair
// (main host, store host) shares one parser; only the address and the
// parameter text differ.
#pragma once

#include <vector>

#include "catalogue/RankSoftsMsg.h"
#include "road/ServiceRoad.h"
#include "road/SoftQueryParams.h"

// The parsers, also for later requests that answer with the same records.
// Each returns false and leaves `out` empty when the status is not positive
// or the outer structure is missing. The records view the answer's bytes,
// shared once per answer (CNetStreamExport::Share).
bool ParseRankSoftGroups(VxNetResponse::CNetStreamExport& stream, std::vector<RankSoftGroup>& out);
bool ParseEditerRecommendItems(VxNetResponse::CNetStreamExport& stream,
                               std::vector<EditerRecommendItem>& out);

// A GET of the four device values; the host class decides the IMEI.
template <class Result, bool (*parse)(VxNetResponse::CNetStreamExport&, Result&)>
class SoftListRequest : public ServiceRoad::Request<Result, parse> {
 protected:
  SoftListRequest(VxNetResponse::IHttpInterface* transport, const SoftQueryParams& query,
                  ServiceRoad::HostClass hostClass, const wchar_t* path)
      : ServiceRoad::Request<Result, parse>(
            transport,
            hostClass == ServiceRoad::HostClass::Store ? WebHostKind::Store : WebHostKind::Main,
            path, ServiceRoad::Method::Get,
            SoftQueryText(*transport, query, SoftListSendsImei(hostClass))) {}
};

using RankSoftsRequest = SoftListRequest<std::vector<RankSoftGroup>, ParseRankSoftGroups>;
using EditerRequest = SoftListRequest<std::vector<EditerRecommendItem>, ParseEditerRecommendItems>;

class GetRankSofts : public RankSoftsRequest {
 public:
  GetRankSofts(VxNetResponse::IHttpInterface* http, SoftQueryParams params)
      : RankSoftsRequest(http, params, ServiceRoad::HostClass::Main, L"/protocol/GetRankSofts") {}
};

class GetRankSoftsForGenuine : public RankSoftsRequest {
 public:
  GetRankSoftsForGenuine(VxNetResponse::IHttpInterface* http, SoftQueryParams params)
      : RankSoftsRequest(http, params, ServiceRoad::HostClass::Store,
                         L"/controller.ashx?act=getranksofts") {}
};

class GetRecommendSoftsByEditer : public EditerRequest {
 public:
  GetRecommendSoftsByEditer(VxNetResponse::IHttpInterface* http, SoftQueryParams params)
      : EditerRequest(http, params, ServiceRoad::HostClass::Main,
                      L"/protocol/GetRecommendSoftsByEditer") {}
};

class GetRecommendSoftsByEditerForGenuine : public EditerRequest {
 public:
  GetRecommendSoftsByEditerForGenuine(VxNetResponse::IHttpInterface* http, SoftQueryParams params)
      : EditerRequest(http, params, ServiceRoad::HostClass::Store,
                      L"/controller.ashx?act=getrecommendsoftsbyediter") {}
};
