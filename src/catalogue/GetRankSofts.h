// The binary-answer requests of the rankings and the editor picks. Each
// store-host class shares its parser with the main-host class it derives
// from; only the address and the parameter text differ.
#pragma once

#include <vector>

#include "catalogue/RankSoftsMsg.h"
#include "catalogue/SoftQueryParams.h"
#include "web/BaseRequest.h"

class GetRankSofts : public VxNetResponse::BaseRequest {
 public:
  GetRankSofts(VxNetResponse::IHttpInterface* http, SoftQueryParams params);
  bool Parse(VxNetResponse::CNetStreamExport* stream) override;

  std::vector<RankSoftGroup> result;

 protected:
  GetRankSofts(VxNetResponse::IHttpInterface* http, const SoftQueryParams& params,
               const char* storePath);
};

class GetRankSoftsForGenuine : public GetRankSofts {
 public:
  GetRankSoftsForGenuine(VxNetResponse::IHttpInterface* http, SoftQueryParams params);
};

class GetRecommendSoftsByEditer : public VxNetResponse::BaseRequest {
 public:
  GetRecommendSoftsByEditer(VxNetResponse::IHttpInterface* http, SoftQueryParams params);
  bool Parse(VxNetResponse::CNetStreamExport* stream) override;

  std::vector<EditerRecommendItem> result;

 protected:
  GetRecommendSoftsByEditer(VxNetResponse::IHttpInterface* http, const SoftQueryParams& params,
                            const char* storePath);
};

class GetRecommendSoftsByEditerForGenuine : public GetRecommendSoftsByEditer {
 public:
  GetRecommendSoftsByEditerForGenuine(VxNetResponse::IHttpInterface* http,
                                      SoftQueryParams params);
};

// The parsers, for requests of later features that answer with the same
// records. Each returns false and leaves `out` empty when the status is not
// positive or the outer structure is missing.
bool ParseRankSoftGroups(VxNetResponse::CNetStreamExport& stream, std::vector<RankSoftGroup>& out);
bool ParseEditerRecommendItems(VxNetResponse::CNetStreamExport& stream,
                               std::vector<EditerRecommendItem>& out);
