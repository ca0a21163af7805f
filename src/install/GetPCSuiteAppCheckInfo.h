// The copycat service: the installed applications' identifiers and signing
// information in, the records of the applications it regards as copycats
// out (binary answer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "road/ServiceRoad.h"

struct CopycatCheckRecord {
  int32_t value = 0;
  std::string identifier;
  bool markA = false;  // each mark is true when its byte is 1
  bool markB = false;
  bool markC = false;
  std::string info;
  bool markD = false;
  bool markE = false;
};

using CopycatRecordLists = std::vector<std::vector<CopycatCheckRecord>>;

// Adds the answer's record list to `out` when the status is above 0 and the
// outer structure opens; false otherwise (nothing added).
bool ParseCopycatCheckRecords(VxNetResponse::CNetStreamExport& stream, CopycatRecordLists& out);

struct CopycatCheckParams {
  std::string platform;
  std::string fw;
  int ispad = 0;
  std::string data;
};

// POST "/protocol/GetPCSuiteAppCheckInfo" on the main host.
class GetPCSuiteAppCheckInfo
    : public ServiceRoad::Request<CopycatRecordLists, ParseCopycatCheckRecords> {
 public:
  GetPCSuiteAppCheckInfo(VxNetResponse::IHttpInterface* http, const CopycatCheckParams& p);
};
