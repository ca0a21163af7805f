// The client of the application update service. A worker creates one object
// per job, sets the device values, and calls CheckUpdate (or
// CheckUpdateInPlace, GetItunesidByIdentify) one call at a time on its own
// thread; the object keeps nothing between jobs but its members.
//
// Lists are AppUpdateList (shared records, see AppUpdateItem.h): a parse
// replaces the records the service answered for with new ones, and the
// results share those new records with the caller's list.
//
// Settings: "Keys.UpdateAnswerKey" (the DES key and IV of the answer's
// "Other" field, default "%^&KLM57", padded with zero bytes or cut to 8
// bytes, never logged) and "Update.MarkerFile" (default "c:\Pellorn.txt":
// while that file exists the entries report fixed versions).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "install/AppUpdateItem.h"
#include "web/CGetWebInfoBase.h"

// The modes of CheckUpdate. Any other value sends an empty act and matches
// the answer by id.
enum UpdateCheckMode {
  kUpdateByIdentifier = 0,  // act "404"
  kUpdateGenuine = 1,       // act "504", iTunes ids looked up first
  kUpdateGenuineAll = 2,    // act "2605", iTunes ids looked up first
  kUpdateIosTq = 3,         // act "2606", "&istq=1" on iOS
};

// How one soft-list answer went.
enum class SoftListAnswer {
  Read,        // a "fileinfo" document; matching records got their ids
  NotFileinfo, // a document whose first node is not "fileinfo"
  Malformed,   // not XML
};

// The records of a soft-list look-up by identifier as UTF-8, each identifier
// converted once: one index serves every answer of the look-up (the
// identifiers do not change while it runs).
class SoftListIndex {
 public:
  explicit SoftListIndex(const AppUpdateList& items);
  // Sets _itunesid and _id of every record named `identifier`.
  void Assign(const std::string& identifier, int id);
  // Identifiers converted, names looked up and records reached so far.
  int64_t Work() const { return work_; }

 private:
  std::unordered_map<std::string, std::vector<AppUpdateItem*>> byIdentifier_;
  int64_t work_ = 0;
};

// Reads a soft-list answer ("<fileinfo><soft>id|identifier</soft>...") into
// every record whose identifier (as UTF-8, exact) is named; when several
// elements name one identifier, the last one's id stands.
SoftListAnswer ReadSoftListAnswer(const std::string& answer, SoftListIndex& index);
SoftListAnswer ReadSoftListAnswer(const std::string& answer, AppUpdateList& items);

// The "installedSofts" entry of one record ("key,a,b;"), empty when the
// record gives none. idKeys: the key is the decimal _id.
std::wstring UpdateEntry(const AppUpdateItem& item, bool isIos, int mode, bool idKeys,
                         bool markerPresent);

// The web-information base part stays empty.
class CGetAppUpdateInfo : public VxK2Ostrel::CGetWebInfoBase {
 public:
  // An empty projectId is replaced by CConfig::projectId.
  CGetAppUpdateInfo(bool isIos, const std::wstring& deviceId, const std::wstring& language,
                    const std::wstring& projectId);

  // One update query. False when nothing was sent (empty list) or the
  // service answered nothing or "0"; items and results are untouched then.
  // Otherwise true: the answer is written into items and the records with an
  // update are in results.
  bool CheckUpdate(AppUpdateList& items, AppUpdateList& results, int mode, bool increment);
  bool CheckUpdateInPlace(AppUpdateList& items, int mode);

  // Fills _itunesid and _id of the records from the soft-list service;
  // afterwards _id holds the iTunes id of every record whose id is known.
  bool GetItunesidByIdentify(AppUpdateList& items, int mode);

  // Reads an update answer into items and the member results. False only
  // for a JSON answer with a non-zero numeric "Code".
  bool ParseUpdateResult(AppUpdateList& items, int mode, const std::string& answer);

  // The update addresses with their six values filled in, then the "lan",
  // "proj" (and, on family A, "country") pairs.
  std::wstring BuildAndroidUpdateUrl(const std::wstring& act, const std::wstring& platform,
                                     const std::wstring& fw, const std::wstring& checksum,
                                     const std::wstring& jailbreak) const;
  std::wstring BuildIosUpdateUrl(const std::wstring& act, const std::wstring& platform,
                                 const std::wstring& fw, const std::wstring& checksum,
                                 const std::wstring& jailbreak) const;
  std::wstring BuildSoftListUrl() const;

  static AppUpdateList ToAppUpdateItems(const std::vector<LocalAppItemInfo>& apps);
  static AppUpdateList ToSingleListUpdateItems(const std::vector<LocalAppItemInfo>& apps);
  static AppUpdateItemPtr MakeUpdateItem(bool isIos, int kind, const ZelApplicationItemInfo& app);

  std::vector<std::string> requestUrls;  // "requesturl" of every mode-1 answer
  std::vector<std::string> repostUrls;
  bool isIos;
  std::wstring imei;
  std::wstring firmware;
  bool isPad = false;
  bool jailbroken = false;
  std::wstring deviceId;
  std::wstring projectId;
  AppUpdateList results;  // records of the last answer with an update
  std::wstring language;

 private:
  std::wstring BuildUpdateUrl(const wchar_t* path, const std::wstring& act,
                              const std::wstring& platform, const std::wstring& fw,
                              const std::wstring& checksum, const std::wstring& jailbreak) const;
  void ReadOther(const std::string& hexText);
  std::string Post(const std::string& url8, const std::string& body);
};
