// The binary-answer requests of the hot recommendations: the main host
// (family B whatever the language, kept there by the address builder) and
// the store host. Both GET and share one parser.
#pragma once

#include <string>

#include "catalogue/HotRecommendedMsg.h"
#include "road/ServiceRoad.h"

struct HotRecommendedParams {
  std::string platform;
  std::string fw;
  std::string resolution;
  std::string mobiletype;
  int type = 0;
  int isipad = 0;
};

struct HotRecommendedNoJaibreakParams {
  std::string platform;
  std::string fw;
  int isgame = 0;
  int isipad = 0;
};

// Leaves `out` empty with parsed false when the status is not positive or
// the outer structure is missing; boundMet tells that the reader gave up
// part way (the records before that point are in `out`).
bool ParseHotRecommended(VxNetResponse::CNetStreamExport& stream, HotRecommendedAnswer& out);

// False (with the debug text) for a record without text 1; otherwise fills
// `out` and returns true.
bool ConvertHotRecommendedItem(HotRecommendedSoft* out, const HotRecommendedItem& record);

using HotRecommendedRequest = ServiceRoad::Request<HotRecommendedAnswer, ParseHotRecommended>;

class GetHotRecommended : public HotRecommendedRequest {
 public:
  GetHotRecommended(VxNetResponse::IHttpInterface* http, const HotRecommendedParams& params);
};

class GetHotRecommended_NoJaibreak : public HotRecommendedRequest {
 public:
  GetHotRecommended_NoJaibreak(VxNetResponse::IHttpInterface* http,
                               const HotRecommendedNoJaibreakParams& params);
};
