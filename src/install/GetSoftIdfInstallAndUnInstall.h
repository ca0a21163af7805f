// The package-list services (binary answers): the install and uninstall
// package names for a platform, firmware and device class, and the built-in
// application list. Requests and parsers only; the exported calls that use
// them are in OstrelDataHelper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "road/ServiceRoad.h"

// One entry of the install or uninstall list.
struct PackageWireEntry {
  std::string packageName;  // UTF-8
  std::string label;        // UTF-8
  bool flag1 = false;       // each flag is true when its byte is 1
  bool flag2 = false;
};

struct PackageAnswerItem {
  int32_t number = 0;  // not used
  std::vector<PackageWireEntry> listA;
  std::vector<PackageWireEntry> listB;
};

// Adds the answer's first item to `out` when the status is above 0 and the
// item's structure opens; false otherwise (nothing added).
bool ParsePackageAnswer(VxNetResponse::CNetStreamExport& stream,
                        std::vector<PackageAnswerItem>& out);

struct PackageQueryParams {
  int32_t version = 0;
  std::string platform;  // UTF-8
  std::string fw;        // UTF-8
  int32_t isipad = 0;
  int32_t isjailbreak = 0;
};

// GET on the main host; family A "/protocol/GetSoftIdfInstallAndUnInstall",
// family B "/protocol/GetPCSoftIdfInstallAndUnInstall". The family is read
// once, so the host and the path always belong to one family while the
// language changes.
class GetSoftIdfInstallAndUnInstall
    : public ServiceRoad::Request<std::vector<PackageAnswerItem>, ParsePackageAnswer> {
 public:
  GetSoftIdfInstallAndUnInstall(VxNetResponse::IHttpInterface* http, const PackageQueryParams& p);
  GetSoftIdfInstallAndUnInstall(VxNetResponse::IHttpInterface* http, const PackageQueryParams& p,
                                WebHostFamily family);
};

// One record of the built-in list.
struct BuiltInSoftRecord {
  int32_t number1 = 0;
  std::string identifier;  // UTF-8
  std::string label;       // UTF-8
  int32_t number2 = 0;
  int32_t number3 = 0;
  int64_t number4 = 0;
  int32_t number5 = 0;
  int32_t number6 = 0;
  int32_t number7 = 0;
  std::string text;
};

// Replaces `out` with the answer's records when the status is above 0 and
// the outer structure opens; false otherwise (out left empty).
bool ParseBuiltInSoftList(VxNetResponse::CNetStreamExport& stream,
                          std::vector<BuiltInSoftRecord>& out);

struct BuiltInQueryParams {
  std::string platform;  // UTF-8
  std::string fw;
  std::string identifiers;
};

// POST "/protocol/getbuiltinsoftlist" on the main host (both families).
class GetBuiltInSoftList
    : public ServiceRoad::Request<std::vector<BuiltInSoftRecord>, ParseBuiltInSoftList> {
 public:
  GetBuiltInSoftList(VxNetResponse::IHttpInterface* http, const BuiltInQueryParams& p);
};
