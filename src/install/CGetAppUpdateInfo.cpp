#include "install/CGetAppUpdateInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/cJSON.h"
#include "device/CDealTime.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "web/DecimalText.h"
#include "web/DesHelper.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"
#include "web/WebHosts.h"
#include "web/XmlDoc.h"
#include "win32/Settings.h"

namespace {

// The placeholders of both update paths are filled by position from the list in BuildUpdateUrl:
// act, platform, fw, imei, checksum, isjailbreak. Reordering one side alone puts values under the
// wrong names.
constexpr wchar_t kAndroidUpdatePath[] =
    L"/service.ashx?act=%s&cv=1&platform=%s&fw=%s&imei=%s&checksum=%s&isjailbreak=%s";
constexpr wchar_t kIosUpdatePath[] =
    L"/appupdate2/service.ashx?act=%s&platform=%s&fw=%s&imei=%s&checksum=%s&isjailbreak=%s";
constexpr wchar_t kSoftListPath[] = L"/xmlcontroller.ashx?action=getsoftlist";

constexpr wchar_t kAnswerKeySetting[] = L"Keys.UpdateAnswerKey";
constexpr wchar_t kAnswerKeyDefault[] = L"%^&KLM57";
constexpr wchar_t kMarkerSetting[] = L"Update.MarkerFile";
constexpr wchar_t kMarkerDefault[] = L"c:\\Pellorn.txt";

// A soft-list batch goes out once this many characters were added to it.
constexpr size_t kSoftListBatchChars = 1500;

bool IsFamilyB(const std::wstring& language) {
  return HostFamilyForLanguage(language) == WebHostFamily::B;
}

// atoi, except that a value outside int32 gives 0.
int CheckedAtoi(const std::string& text) { return DecimalToIntOrZero(std::string_view(text)); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs of hex digits up to the first pair that is not one.
std::string HexToBytes(const std::string& hex) {
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  // Needs two digits per round, so an odd last digit is dropped: "4a6" gives the single byte
  // 4*16+10 = 74.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]);
    const int lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

std::string AnswerKey() {
  std::string key = CCodeOperation::UnicodeToUTF_8(
      ostrel_platform::GetSetting(kAnswerKeySetting, kAnswerKeyDefault));
  // DES takes a key of exactly 8 bytes, and ReadOther passes this buffer's address as key and as
  // initial vector. A longer setting is cut and a shorter one is filled with zero bytes.
  key.resize(8, '\0');
  return key;
}

// The key a record is matched by. With ids, an unknown id (0) matches only a
// record of the same identifier: every unknown record would share "0".
std::wstring MatchKey(const AppUpdateItem& item, bool byId) {
  // Asked and answered records must both get their key here with the same byId, or they never
  // meet. With ids, 123 gives "123", while id 0 of com.a gives "0|com.a".
  if (!byId) return item._identifier;
  if (item._id != 0) return CStrOperation::IntToWString(item._id);
  return L"0|" + item._identifier;
}

// Members that are JSON strings are read; a member of another type is
// ignored (the readers answer it as empty, which leaves the default).
void ReadUpdateElement(const cJSON* e, AppUpdateItem& r) {
  // The numeric members are expected as text such as "12"; a bare JSON number is read as empty and
  // gives 0.
  auto number = [&](const char* key) { return CheckedAtoi(GetJsonString(e, key)); };
  r._id = number("f_id");
  r._name = GetJsonWString(e, "Name");
  r._free = number("Free");
  r._size = number("Size");
  r._identifier = GetJsonWString(e, "Identifier");
  r._addTime = CDealTime::StringToTime(GetJsonString(e, "AddTime"));
  r._oldVersion = GetJsonWString(e, "OldVersion");
  r._newVersion = GetJsonWString(e, "NewVersion");
  r._versionCode = GetJsonWString(e, "VersionCode");
  r._hasUpdate = number("Update") == 1;
  r._downloadCount = number("DownNum");
  r._downloadUrl = GetJsonWString(e, "URL");
  r._incrementFileList = GetJsonWString(e, "IncFileList");
  r._incrementSize = GetJsonWString(e, "IncSize");
  // The increment address is what follows the marker, URL-decoded. Without the marker the field
  // stays empty.
  const std::string incUrl = GetJsonString(e, "IncUrl");
  const std::string marker = "exDownUrl=";
  const size_t at = incUrl.find(marker);
  if (at != std::string::npos) {
    r._incrementUrl =
        CCodeOperation::StringToWstring(CNetOperation::URLDecode(incUrl.substr(at + marker.size())));
  }
  // Unlike the other members, this one must be a real JSON number. When it is absent or a string,
  // the record keeps its default of 2.
  const cJSON* big = cJSON_GetObjectItem(e, "isbigver");
  if (cJSON_IsNumber(big)) {
    r._bigVersion = big->valuedouble == 0 ? 0 : big->valuedouble == 3 ? 2 : 1;
  }
}

}  // namespace

SoftListIndex::SoftListIndex(const AppUpdateList& items) {
  byIdentifier_.reserve(items.size());
  for (const AppUpdateItemPtr& item : items) {
    if (!item) continue;
    ++work_;
    byIdentifier_[CCodeOperation::UnicodeToUTF_8(item->_identifier)].push_back(item.get());
  }
}

void SoftListIndex::Assign(const std::string& identifier, int id) {
  ++work_;
  const auto found = byIdentifier_.find(identifier);
  if (found == byIdentifier_.end()) return;
  for (AppUpdateItem* item : found->second) {
    ++work_;
    item->_itunesid = id;
    item->_id = id;
  }
}

SoftListAnswer ReadSoftListAnswer(const std::string& answer, SoftListIndex& index) {
  XmlDoc doc;
  if (!doc.Load(answer)) return SoftListAnswer::Malformed;
  const XmlNode root = doc.Root();
  if (!root.IsElement() || root.Name() != "fileinfo") return SoftListAnswer::NotFileinfo;
  // The last element naming an identifier gives its id, so each named
  // identifier reaches its records once however often the answer repeats it.
  std::unordered_map<std::string, int> named;
  for (const XmlNode& soft : root.Children("soft")) {
    const std::string value = soft.Text();
    const size_t bar = value.find('|');
    if (bar == std::string::npos || bar < 2) continue;  // both parts empty: nothing to match
    named[value.substr(bar + 1)] = CheckedAtoi(value.substr(0, bar));
  }
  for (const auto& [identifier, id] : named) index.Assign(identifier, id);
  return SoftListAnswer::Read;
}

SoftListAnswer ReadSoftListAnswer(const std::string& answer, AppUpdateList& items) {
  SoftListIndex index(items);
  return ReadSoftListAnswer(answer, index);
}

// Builds one "key,version,version;" entry. An Android record com.a with version code 12 and
// version 1.2 gives "com.a,12,1.2;", or "com.a,1,0.1;" when the marker file is present.
std::wstring UpdateEntry(const AppUpdateItem& item, bool isIos, int mode, bool idKeys,
                         bool markerPresent) {
  const std::wstring key =
      (idKeys ? CStrOperation::IntToWString(item._id) : item._identifier) + L",";
  if (!isIos) {
    if (markerPresent) return key + L"1,0.1;";
    return key + item._versionCode + L"," + item._oldVersion + L";";
  }
  std::wstring first = item._iosVersion1.empty() ? item._oldVersion : item._iosVersion1;
  // Each version stands in for an empty other one: "" and "2.0" give "2.0,2.0". With neither, the
  // record adds no entry to the query. This branch returns before the marker test, so the marker
  // file has no effect on iOS entries in this mode.
  if (mode == kUpdateGenuineAll) {
    std::wstring second = item._iosVersion2;
    if (first.empty()) first = second;
    if (second.empty()) second = first;
    if (first.empty()) return std::wstring();
    return key + first + L"," + second + L";";
  }
  if (markerPresent) return key + L"1,0.1;";
  return key + first + L"," + item._iosVersion2 + L";";
}

// An empty projectId is replaced by the configured one here, once, so the address and the checksum
// text are sure to use the same value.
CGetAppUpdateInfo::CGetAppUpdateInfo(bool isIos, const std::wstring& deviceId,
                                     const std::wstring& language, const std::wstring& projectId)
    : isIos(isIos),
      deviceId(deviceId),
      projectId(projectId.empty() ? std::wstring(CConfig::GetInstance()->projectId) : projectId),
      language(language) {}

std::wstring CGetAppUpdateInfo::BuildUpdateUrl(const wchar_t* path, const std::wstring& act,
                                               const std::wstring& platform,
                                               const std::wstring& fw,
                                               const std::wstring& checksum,
                                               const std::wstring& jailbreak) const {
  // The language decides both the host family and the extra keys; country is added just for
  // languages outside family B.
  UrlKeys keys{{L"lan", language}, {L"proj", projectId}};
  if (!IsFamilyB(language)) keys.emplace_back(L"country", L"in");
  return FormatWebUrl(WebHostKind::Update, HostFamilyForLanguage(language), path,
                      {act, platform, fw, imei, checksum, jailbreak}, keys);
}

std::wstring CGetAppUpdateInfo::BuildAndroidUpdateUrl(const std::wstring& act,
                                                      const std::wstring& platform,
                                                      const std::wstring& fw,
                                                      const std::wstring& checksum,
                                                      const std::wstring& jailbreak) const {
  return BuildUpdateUrl(kAndroidUpdatePath, act, platform, fw, checksum, jailbreak);
}

std::wstring CGetAppUpdateInfo::BuildIosUpdateUrl(const std::wstring& act,
                                                  const std::wstring& platform,
                                                  const std::wstring& fw,
                                                  const std::wstring& checksum,
                                                  const std::wstring& jailbreak) const {
  return BuildUpdateUrl(kIosUpdatePath, act, platform, fw, checksum, jailbreak);
}

// Goes to the Store host instead of the Update host, and carries no project key.
std::wstring CGetAppUpdateInfo::BuildSoftListUrl() const {
  UrlKeys keys{{L"lan", language}};
  if (!IsFamilyB(language)) keys.emplace_back(L"country", L"in");
  return FormatWebUrl(WebHostKind::Store, HostFamilyForLanguage(language), kSoftListPath, {}, keys);
}

std::string CGetAppUpdateInfo::Post(const std::string& url8, const std::string& body) {
  // Update queries and soft-list batches both pass through Post, so both bodies go through
  // AddPostDatacuid with the address and device id before they are sent.
  const std::string data = NetInfoHeler::GetInstance()->AddPostDatacuid(url8, body, deviceId);
  return CNetOperation::Post(url8, data);
}

// True means that an answer arrived, not that it could be used: after unreadable JSON or a nonzero
// Code, out is empty and the result is still true. When false is returned, out is left untouched.
bool CGetAppUpdateInfo::CheckUpdate(AppUpdateList& items, AppUpdateList& out, int mode,
                                    bool increment) {
  const std::wstring platform = isIos ? L"1" : L"4";
  const std::wstring jailbreak = jailbroken ? L"1" : L"0";
  // Selects the address path alone. The platform value and the entry format follow isIos, so a
  // genuine mode uses the iOS path whatever isIos says.
  bool ios = isIos;  // which template
  std::wstring act;
  switch (mode) {
    case kUpdateByIdentifier:
      act = L"404";
      break;
    case kUpdateGenuine:
      act = L"504";
      // Must run before the entries are built and the answer is matched, since it fills the _id
      // that UpdateEntry and MatchKey use.
      GetItunesidByIdentify(items, kUpdateGenuine);
      ios = true;
      break;
    case kUpdateGenuineAll:
      act = L"2605";
      GetItunesidByIdentify(items, kUpdateGenuineAll);
      ios = true;
      break;
    case kUpdateIosTq:
      act = L"2606";
      ios = true;
      break;
    default:
      break;
  }
  const std::wstring fw = isPad ? L"ipad_" + firmware : firmware;
  // The checksum covers the same values that go into the address, including the "ipad_" prefix,
  // and the text ends with a separator. Project 7, platform 1, firmware 9.0 on an iPad and imei X
  // give "7_$_1_$_ipad_9.0_$_X_$_".
  const std::wstring checksumText =
      projectId + L"_$_" + platform + L"_$_" + fw + L"_$_" + imei + L"_$_";
  const std::wstring checksum = CCodeOperation::StringToWstring(
      CStrOperation::GetMD5(CCodeOperation::ws2s(checksumText)));
  std::wstring url = ios ? BuildIosUpdateUrl(act, platform, fw, checksum, jailbreak)
                         : BuildAndroidUpdateUrl(act, platform, fw, checksum, jailbreak);
  if (!isIos) {
    url += increment ? L"&increment=1" : L"&increment=0";
  } else if (mode == kUpdateIosTq) {
    url += L"&istq=1";
  }
  if (items.empty()) return false;

  const bool marker = CFileOperation::IsFileExist(
      ostrel_platform::GetSetting(kMarkerSetting, kMarkerDefault));
  // Numeric ids serve as entry keys just in family B's genuine modes; elsewhere the query names
  // identifiers. ParseUpdateResult does not use this flag and matches by id in each mode but
  // kUpdateByIdentifier.
  const bool idKeys =
      IsFamilyB(language) && (mode == kUpdateGenuine || mode == kUpdateGenuineAll);
  std::wstring list;
  for (const AppUpdateItemPtr& item : items) {
    if (item) list += UpdateEntry(*item, isIos, mode, idKeys, marker);
  }
  const std::string body = CCodeOperation::UnicodeToUTF_8(L"&installedSofts=" + list);
  const std::string answer = Post(CCodeOperation::UnicodeToUTF_8(url), body);
  // A bare "0" is treated like no answer, and the caller's records stay as they were asked.
  if (answer.empty() || answer == "0") return false;
  ParseUpdateResult(items, mode, answer);
  out = results;
  return true;
}

// For callers that want the refreshed records in items; the separate list of updates is discarded
// and increments are not requested.
bool CGetAppUpdateInfo::CheckUpdateInPlace(AppUpdateList& items, int mode) {
  AppUpdateList dropped;
  return CheckUpdate(items, dropped, mode, false);
}

// Undoes the layers in order: hex digits to bytes, DES-CBC to text, text to JSON. Text that does
// not parse adds no address. The addresses are appended, so those of earlier answers on the same
// object remain.
void CGetAppUpdateInfo::ReadOther(const std::string& hexText) {
  const std::string key = AnswerKey();
  const std::string plain =
      DecryptDesCbcPkcs(HexToBytes(hexText), reinterpret_cast<const unsigned char*>(key.data()),
                        key.data());
  JsonDoc doc(plain);
  if (!doc) return;
  const cJSON* urls = doc.Member("requesturl");
  if (cJSON_IsArray(urls)) {
    const cJSON* u = nullptr;
    cJSON_ArrayForEach(u, urls) {
      if (cJSON_IsString(u) && u->valuestring != nullptr) requestUrls.emplace_back(u->valuestring);
    }
  }
  const cJSON* repost = doc.Member("reposturl");
  if (cJSON_IsString(repost) && repost->valuestring != nullptr) {
    if (*repost->valuestring != '\0') {
      repostUrls.emplace_back(repost->valuestring);
    } else {
      LogHelper::GetInstance()->WriteDebug(L"正版升级获取到的RepostUrl为空！！");
    }
  }
}

bool CGetAppUpdateInfo::ParseUpdateResult(AppUpdateList& items, int mode,
                                          const std::string& answer) {
  // Cleared before any early return, so a failed answer cannot leave the results of a previous
  // check behind.
  results.clear();
  JsonDoc doc(answer);
  if (!doc) return true;
  const cJSON* code = doc.Member("Code");
  // False is kept for a numeric, nonzero Code. A missing Code, or one of another type, counts as
  // success.
  if (cJSON_IsNumber(code) && code->valuedouble != 0) return false;
  // Read before Result is looked at, so the addresses are collected even when the answer has no
  // list.
  if (mode == kUpdateGenuine) {
    const cJSON* other = doc.Member("Other");
    if (cJSON_IsString(other) && other->valuestring != nullptr) ReadOther(other->valuestring);
  }
  const cJSON* list = doc.Member("Result");
  if (!cJSON_IsArray(list)) return true;

  const bool byId = mode != kUpdateByIdentifier;
  // Records not yet replaced, by key, in list order: each answer element
  // takes the first of its key, so a repeated key never replaces a record
  // twice.
  // `open` holds the first such record of a key, `next` the one after it.
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::unordered_map<std::wstring, size_t> open;
  open.reserve(items.size());
  std::vector<size_t> next(items.size(), kNone);
  // Walking backwards leaves the lowest index in open and chains later ones through next. With
  // keys A, B, A the pass ends with open[A] = 0, next[0] = 2 and open[B] = 1. The first answer for
  // A then takes record 0, the second takes record 2, and a third finds kNone and is ignored.
  for (size_t i = items.size(); i-- > 0;) {
    if (!items[i]) continue;
    auto [at, inserted] = open.try_emplace(MatchKey(*items[i], byId), i);
    if (!inserted) {
      next[i] = at->second;
      at->second = i;
    }
  }
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, list) {  // one pass; indexing each element is quadratic
    auto record = std::make_shared<AppUpdateItem>();
    record->_matchById = byId;
    ReadUpdateElement(element, *record);
    auto found = open.find(MatchKey(*record, byId));
    // Skips an element that was not asked for, or whose records have all been replaced already.
    if (found == open.end() || found->second == kNone) continue;
    const size_t at = found->second;
    found->second = next[at];
    // A reference into the old record, which may be destroyed once items[at] is overwritten;
    // everything needed from it must be copied before that assignment.
    const AppUpdateItem& asked = *items[at];
    // These values come from the caller and are not read from the answer. Anything neither copied
    // here nor read, such as _itunesid, returns to its default in the new record.
    record->_kind = asked._kind;
    record->_isIos = asked._isIos;
    record->_hostNumber = asked._hostNumber;
    record->_installedVersion = asked._installedVersion;
    record->_hostText1 = asked._hostText1;
    record->_hostText2 = asked._hostText2;
    items[at] = record;
    // The record replaces the old one with or without an update, but just those with an update are
    // listed. Both lists then share the same object.
    if (record->_hasUpdate) results.push_back(record);
  }
  return true;
}

bool CGetAppUpdateInfo::GetItunesidByIdentify(AppUpdateList& items, int mode) {
  LogHelper* log = LogHelper::GetInstance();
  log->WriteDebug(L"GetItunesidByIdentify");
  // Every record is prepared before the first batch, so an answer that ends
  // the look-ups early leaves none of them half done.
  for (const AppUpdateItemPtr& item : items) {
    if (!item) continue;
    if (item->_itunesid > 0) {
      log->WriteDebug(CStrOperation::IntToWString(item->_itunesid));
      log->WriteDebug(L"info->_itunesid > 0");
      item->_id = item->_itunesid;
    }
    if (mode == kUpdateGenuine) item->_kind = 2;
    if (mode == kUpdateGenuineAll) item->_kind = 3;
  }
  const std::string url8 = CCodeOperation::UnicodeToUTF_8(BuildSoftListUrl());
  size_t lastRecord = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]) lastRecord = i;
  }
  // A failed batch's identifiers go out once more with the next batch and
  // are dropped when that fails too, so a POST never grows past two batches.
  std::wstring carried;
  std::wstring pending;  // identifiers added since the last batch went out
  SoftListIndex index(items);
  const auto drop = [log](const std::wstring& ids) {
    if (ids.empty()) return;
    const long long count = std::count(ids.begin(), ids.end(), L';');
    log->Write(1, L"GetItunesidByIdentify: %lld identifiers dropped after malformed answers", count);
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const AppUpdateItemPtr& item = items[i];
    if (!item) continue;
    if (item->_itunesid <= 0) pending += item->_identifier + L";";
    const bool last = i == lastRecord;
    if (!(pending.size() > kSoftListBatchChars ||
          (last && !(pending.empty() && carried.empty()))))
      continue;
    const std::wstring batch = carried + pending;
    log->WriteDebug(L"Post: " + batch);
    const std::string answer = Post(url8, CCodeOperation::UnicodeToUTF_8(batch));
    if (answer.empty()) return true;
    switch (ReadSoftListAnswer(answer, index)) {
      case SoftListAnswer::Malformed:
        drop(carried);
        carried = std::move(pending);
        pending.clear();
        continue;
      case SoftListAnswer::NotFileinfo:
        return false;
      case SoftListAnswer::Read:
        carried.clear();
        pending.clear();
        break;
    }
  }
  drop(carried);  // the last batch failed: there is no next one
  return true;
}

namespace {

// The fields both conversions take from a local package.
std::shared_ptr<AppUpdateItem> UpdateItemFor(const ZelApplicationItemInfo& app) {
  auto item = std::make_shared<AppUpdateItem>();
  item->_identifier = app.identifier;
  item->_oldVersion = app.version;
  item->_versionCode = CStrOperation::IntToWString(app.versionCode);
  item->_itunesid = app.itunesId;
  return item;
}

}  // namespace

// Keeps the order of the input, one record per package. The iOS versions are carried over, so
// UpdateEntry can use them in place of the plain version.
AppUpdateList CGetAppUpdateInfo::ToAppUpdateItems(const std::vector<LocalAppItemInfo>& apps) {
  AppUpdateList list;
  list.reserve(apps.size());
  for (const LocalAppItemInfo& local : apps) {
    auto item = UpdateItemFor(local.app);
    item->_installedVersion = local.app.version;
    item->_iosVersion1 = local.app.iosVersion1;
    item->_iosVersion2 = local.app.iosVersion2;
    list.push_back(std::move(item));
  }
  return list;
}

// Leaves _installedVersion and both iOS versions empty, so an iOS entry made from such a record
// takes its first version from _oldVersion.
AppUpdateList CGetAppUpdateInfo::ToSingleListUpdateItems(
    const std::vector<LocalAppItemInfo>& apps) {
  AppUpdateList list;
  list.reserve(apps.size());
  for (const LocalAppItemInfo& local : apps) list.push_back(UpdateItemFor(local.app));
  return list;
}

// Also takes the host's number and texts, which ParseUpdateResult carries into the replacing
// record so the host can recognise its application. The kind given here is overwritten with 2 or 3
// when a genuine mode runs its id look-up.
AppUpdateItemPtr CGetAppUpdateInfo::MakeUpdateItem(bool isIos, int kind,
                                                   const ZelApplicationItemInfo& app) {
  auto item = std::make_shared<AppUpdateItem>();
  item->_identifier = app.identifier;
  item->_oldVersion = app.version;
  item->_versionCode = CStrOperation::IntToWString(app.versionCode);
  item->_iosVersion1 = app.iosVersion1;
  item->_iosVersion2 = app.iosVersion2;
  item->_itunesid = app.itunesId;
  item->_hostNumber = app.hostNumber;
  item->_hostText1 = app.hostText1;
  item->_hostText2 = app.hostText2;
  item->_isIos = isIos ? 1 : 0;
  item->_kind = kind;
  return item;
}
