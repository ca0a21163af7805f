// The binary-answer requests of the recommended applications and
// activities: the main host (family B whatever the language, kept there by
// the address builder) and the store host, each with its own record layout.
// Both POST.
#pragma once

#include <string>
#include <vector>

#include "catalogue/RecommendSoftsMsg.h"
#include "road/ServiceRoad.h"

struct RecommendSoftsParams {
  std::string platform;
  std::string fw;
  std::string imei;
  std::string ids;
};

struct RecommendSoftsNoJaibreakParams {
  std::string platform;
  std::string fw;
  std::string imei;
  std::string ver;
  std::string ids;
};

// The store host serves a device the request marks as not jailbroken unless
// its platform is 0 (Android).
ServiceRoad::HostClass RecommendSoftsHostClass(bool jailbroken, int platform);

// Each leaves `out` empty (false) when the status is not positive or the
// outer structure is missing; otherwise `out` holds one element.
bool ParseRecommendSoftsAndActivity(VxNetResponse::CNetStreamExport& stream,
                                    std::vector<std::vector<RecommendSoftsActivityItem>>& out);
bool ParseRecommendSoftsNoJaibreak(VxNetResponse::CNetStreamExport& stream,
                                   std::vector<RecommendSoftsNoJaibreakGroup>& out);

// False (with the debug text) for a record the host cannot show.
bool ConvertRecommendSoftsActivityItem(RecommendSoft* out, const RecommendSoftsActivityItem& record);
bool ConvertRecommendSoftItem(RecommendSoft* out, const RecommendSoftsNoJaibreakItem& record);

class GetRecommendSoftsAndActivity
    : public ServiceRoad::Request<std::vector<std::vector<RecommendSoftsActivityItem>>,
                                    ParseRecommendSoftsAndActivity> {
 public:
  GetRecommendSoftsAndActivity(VxNetResponse::IHttpInterface* http,
                               const RecommendSoftsParams& params);
};

class GetRecommendSoftsAndActivity_NoJaibreak
    : public ServiceRoad::Request<std::vector<RecommendSoftsNoJaibreakGroup>,
                                    ParseRecommendSoftsNoJaibreak> {
 public:
  GetRecommendSoftsAndActivity_NoJaibreak(VxNetResponse::IHttpInterface* http,
                                          const RecommendSoftsNoJaibreakParams& params);
};
