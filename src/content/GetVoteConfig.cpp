#include "content/GetVoteConfig.h"

#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

bool ParseVoteConfigRecords(CNetStreamExport& s, std::vector<VoteConfigRecord>& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  VoteConfigRecord record;
  // The stream has no field names, so these reads must keep the wire order. Only a byte of 1
  // counts as true; 0 and 2 both give false.
  record.show = s.ReadByte() == 1;
  record.secondFlag = s.ReadByte() == 1;
  record.config = s.ReadPrefixedString();
  s.EndStruct();
  // Stored only after the structure is closed, so a throw while reading leaves the vector empty.
  out.push_back(std::move(record));
  return true;
}

GetVoteConfig::GetVoteConfig(VxNetResponse::IHttpInterface* http,
                             const std::string& clientVersionText, int clientVersion)
    : Request(http, WebHostKind::Main, L"/protocol/getvoteconfig", ServiceRoad::Method::Get,
              ServiceRoad::ParamText(*http)
                  .Add("pcSuiteVersion", clientVersionText)
                  .Add("clientVersion", clientVersion)
                  .text()) {}
