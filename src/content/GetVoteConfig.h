// The binary-answer request of the vote configuration.
#pragma once

#include <string>
#include <vector>

#include "road/ServiceRoad.h"

struct VoteConfigRecord {
  bool show = false;
  bool secondFlag = false;  // read, never used
  std::string config;       // an XML document in UTF-8
};

// Status above 0, then one structure: show byte, second byte, a
// length-prefixed configuration text. Exactly one record on success; false
// and empty otherwise.
bool ParseVoteConfigRecords(VxNetResponse::CNetStreamExport& stream,
                            std::vector<VoteConfigRecord>& out);

// GET "/protocol/getvoteconfig" on the main host with "&pcSuiteVersion="
// (URL-encoded) and "&clientVersion=".
class GetVoteConfig
    : public ServiceRoad::Request<std::vector<VoteConfigRecord>, ParseVoteConfigRecords> {
 public:
  GetVoteConfig(VxNetResponse::IHttpInterface* http, const std::string& clientVersionText,
                int clientVersion);
};
