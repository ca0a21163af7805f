// The binary-answer requests of the daily picks (main host, store host) and
// of the clean-up recommendations (main host only). All three POST their
// parameter text and share the two-list parser.
#pragma once

#include <string>
#include <vector>

#include "catalogue/DailyAndGuessInfoMsg.h"
#include "road/ServiceRoad.h"

struct DailyQueryParams {
  std::string platform;
  std::string fw;
  bool isipad = false;
  std::string imei;
  std::string idfs;
};

struct ClearUpQueryParams {
  std::string platform;
  std::string fw;
  std::string ispad;
  std::string imei;
  std::string ids;
  std::string isgame;
  std::string num;
  std::string fnum;
};

// How the application ids are joined: the separator after each id, or only
// between two.
enum class IdJoin { AfterEach, Between };

// The ids in the library's order, joined, converted with WstringToString.
std::string JoinAppIds(const std::vector<std::wstring>& ids, wchar_t separator, IdJoin join);

// The installed ids of a connected device, each followed by ","; empty when
// the device is not found or has no applications.
std::string GetInstalledAppIds(const std::wstring& deviceId);

// Both lists empty (false) when the status is not positive or the outer
// structure is missing; a missing second count leaves the second list empty.
bool ParseDailyLists(VxNetResponse::CNetStreamExport& stream, DailyLists& out);

using DailyListsRequest = ServiceRoad::Request<DailyLists, ParseDailyLists>;

class GetDailyAndGuessInfo : public DailyListsRequest {
 public:
  GetDailyAndGuessInfo(VxNetResponse::IHttpInterface* http, const DailyQueryParams& params);
};

class GetDailyAndGuessInfoForGenuine : public DailyListsRequest {
 public:
  GetDailyAndGuessInfoForGenuine(VxNetResponse::IHttpInterface* http,
                                 const DailyQueryParams& params);
};

class GetRecommendSoftsForClearUp : public DailyListsRequest {
 public:
  GetRecommendSoftsForClearUp(VxNetResponse::IHttpInterface* http,
                              const ClearUpQueryParams& params);
};
