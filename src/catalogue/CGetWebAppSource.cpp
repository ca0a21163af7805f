#include "catalogue/CGetWebAppSource.h"

#include <climits>
#include <utility>

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CVersion.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"
#include "win32/Settings.h"

namespace VxK2Ostrel {
namespace {

constexpr int kDetailPosition = 1110012;
constexpr int kDownloadPosition = 1110011;
constexpr long long kDefaultMaxItems = 1000;
constexpr long long kDefaultMaxDownloadUrlChars = 8192;

// A cap setting; a negative value counts as 0.
size_t CapSetting(const wchar_t* key, long long fallback) {
  return static_cast<size_t>(ostrel_platform::GetSettingInRange(key, fallback, 0, LLONG_MAX));
}

// Replaces every `from` in `text` by `to`, left to right, as ReplaceW does;
// false (text then unspecified) as soon as the result would pass `cap`
// characters, so a long value in many placeholders costs no more than the cap.
bool ReplaceWithin(std::wstring& text, const std::wstring& from, const std::wstring& to,
                   size_t cap) {
  std::wstring out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, start)) {
    if (out.size() + (at - start) + to.size() > cap) return false;
    out.append(text, start, at - start).append(to);
    start = at + from.size();
  }
  if (start == 0) return text.size() <= cap;
  if (out.size() + (text.size() - start) > cap) return false;
  out.append(text, start, std::wstring::npos);
  text = std::move(out);
  return true;
}

// Asks the configuration at each call. CGetWebAppSource keeps the language it was constructed with
// for its search URL, while the item links and the other two sources' URLs ask again.
std::wstring ConfiguredLanguage() { return CConfig::GetInstance()->language.Get(); }
std::wstring ConfiguredProjectId() { return CConfig::GetInstance()->projectId.Get(); }

// UTF-8, then URL-encoded: plain ASCII, so widening keeps every byte.
std::wstring Encoded(const std::wstring& text) {
  // The order matters: URLEncode works on bytes, so the text has to be UTF-8 first. For example
  // U+00E9 becomes the bytes C3 and A9, and those two are escaped, not the character.
  return CCodeOperation::s2ws(CNetOperation::URLEncode(CCodeOperation::UnicodeToUTF_8(text)));
}

}  // namespace

// The version of the configured client executable, not of the module this code runs in.
std::wstring ClientVersionText() {
  return CVersion::GetFileVersion(CConfig::GetInstance()->clientExePath.Get()).ToStringW();
}

// ---- the common fetch --------------------------------------------------------

template <class Item>
std::string GetWebSourceBase<Item>::Fetch(const std::string& url) {
  // Building the body is inside the try as well, so a failure there and a failed post look the
  // same to the caller: an empty answer.
  try {
    const std::string body = NetInfoHeler::GetInstance()->AddPostDatacuid(url, "", L"");
    return CNetOperation::Post(url, body);
  } catch (...) {
    return std::string();  // no document
  }
}

template <class Item>
void GetWebSourceBase<Item>::ParseList(cJSON* list, ItemList& items) {
  if (!cJSON_IsArray(list)) return;
  const size_t cap = CapSetting(L"WebApp.MaxItemsPerAnswer", kDefaultMaxItems);
  size_t index = 0;
  cJSON* element = list->child;
  for (; element != nullptr && index < cap; element = element->next, ++index) {
    auto item = std::make_unique<Item>();
    ParseItem(static_cast<int>(index), item.get(), element);
    items.push_back(std::move(item));
  }
  if (element == nullptr) return;
  long long left = 0;
  for (; element != nullptr; element = element->next) ++left;
  LogHelper::GetInstance()->Write(0, L"WebAppSource: %I64d elements of \"%S\" past the cap of %I64d not read",
                                  left, GetListKey().c_str(), static_cast<long long>(cap));
}

template <class Item>
int GetWebSourceBase<Item>::ReadAnswer(const std::string& answer, ItemList& items) {
  const JsonDoc doc(answer);
  // A non-zero code leaves items untouched, even when the answer also has a list.
  if (GetJsonInt(doc.Root(), "code") != 0) return 0;
  // The result is the number the service reports, not the number of items added. With "cnt" 57 and
  // 20 elements in the list, 57 is returned and items grows by 20.
  const int count = GetJsonInt(doc.Root(), "cnt");
  ParseList(doc.Member(GetListKey()), items);
  return count;
}

// The template's member functions are defined in this source file, so other files can link to them
// only through this instantiation. A further item type needs a line of its own here.
template class GetWebSourceBase<WebAppItem>;

// ---- the search source ---------------------------------------------------------

CGetWebAppSource::CGetWebAppSource(std::wstring keyword, std::wstring deviceId, bool isSoft,
                                   int platform, bool isPad, std::wstring fw, int pageSize)
    : keyword(std::move(keyword)),
      deviceId(std::move(deviceId)),
      isSoft(isSoft),
      platform(platform),
      isPad(isPad),
      fw(std::move(fw)),
      pageSize(pageSize),
      language(ConfiguredLanguage()) {}

std::string CGetWebAppSource::BuildUrl() {
  const WebHostFamily family = HostFamilyForLanguage(language);
  const UrlKeys keys = {{L"proj", ConfiguredProjectId()}, {L"lan", language}};
  if (UsesMainHost()) {
    // The fourth argument is a whole name=value pair: isSoft gives "&nobcid=32&keyword=...",
    // otherwise "&bcid=32&keyword=...". The page is fixed at 1, so pageSize limits what one search
    // asks for.
    return FormatWebUrlUtf8(
        WebHostKind::Search, family,
        L"service.ashx?act=0&platform=%d&fw=%s&pad=%d&%s&keyword=%s&page=1&size=%d",
        {PlatformNumber(), fw, isPad ? 1 : 0, isSoft ? L"nobcid=32" : L"bcid=32",
         Encoded(keyword), pageSize},
        keys);
  }
  // Here the platform is the fixed text iPhone and PlatformNumber is not used; a pad is told only
  // by pad=1. The game parameter is 2 for software and 1 for games, not 1 and 0.
  return FormatWebUrlUtf8(
      WebHostKind::SecondSearch, family,
      L"service.ashx?act=10&platform=%s&fw=%s&pad=%d&game=%d&keyword=%s&page=1&size=%d",
      {L"iPhone", fw, isPad ? 1 : 0, isSoft ? 2 : 1, Encoded(keyword), pageSize}, keys);
}

std::string CGetWebAppSource::GetListKey() { return "data"; }

const std::wstring& CGetWebAppSource::DeviceTail() {
  if (!deviceTail_) {
    deviceTail_ = NetInfoHeler::GetInstance()->GetGlobalParam(
        deviceId, static_cast<EnumPhoneOS>(platform), false);
  }
  return *deviceTail_;
}

const std::wstring& CGetWebAppSource::ClientVersion() {
  if (!clientVersion_) clientVersion_ = ClientVersionText();
  return *clientVersion_;
}

void CGetWebAppSource::ParseItem(int index, WebAppItem* item, cJSON* element) {
  WebAppItem& it = *item;
  for (auto [field, key] : {std::pair{&it.f_name, "f_name"},
                            {&it.f_category_name, "f_category_name"},
                            {&it.f_name_slug, "f_name_slug"},
                            {&it.f_imgsrc, "f_imgsrc"},
                            {&it.f_summary, "f_summary"},
                            {&it.f_identifier, "f_identifier"},
                            {&it.f_version, "f_version"},
                            {&it.f_add_time, "f_add_time"},
                            {&it.f_infoupt_time, "f_infoupt_time"},
                            {&it.f_author, "f_author"},
                            {&it.f_vername, "f_vername"},
                            {&it.f_downurl, "f_downurl"}})
    *field = GetJsonWString(element, key);
  for (auto [field, key] : {std::pair{&it.f_id, "f_id"},
                            {&it.f_parent_cateid, "f_parent_cateid"},
                            {&it.f_cateid, "f_cateid"},
                            {&it.f_intro, "f_intro"},
                            {&it.f_License, "f_License"},
                            {&it.f_check_state, "f_check_state"},
                            {&it.f_hidden, "f_hidden"},
                            {&it.f_platform, "f_platform"},
                            {&it.f_downnum, "f_downnum"},
                            {&it.f_downnum_week, "f_downnum_week"},
                            {&it.f_downnum_month, "f_downnum_month"},
                            {&it.f_diggnum, "f_diggnum"},
                            {&it.f_diggnum_week, "f_diggnum_week"},
                            {&it.f_burynum, "f_burynum"},
                            {&it.f_burynum_week, "f_burynum_week"},
                            {&it.f_ratingscore, "f_ratingscore"},
                            {&it.f_ratingnum, "f_ratingnum"},
                            {&it.f_viewnum, "f_viewnum"},
                            {&it.f_sellnum, "f_sellnum"},
                            {&it.f_uid, "f_uid"},
                            {&it.f_marktype, "f_marktype"}})
    *field = GetJsonInt(element, key);
  // Saturating: a huge, infinite or NaN size never meets an undefined cast.
  it.f_size = SaturateToInt64(GetJsonDouble(element, "f_size"));
  for (auto [field, key] : {std::pair{&it.Price, "Price"},
                            {&it.SmsPrice, "SmsPrice"},
                            {&it.ScorePrice, "ScorePrice"},
                            {&it.f_minfw, "f_minfw"},
                            {&it.f_maxfw, "f_maxfw"}})
    *field = GetJsonDouble(element, key);
  for (auto [field, key] : {std::pair{&it.f_isgrant, "f_isgrant"},
                            {&it.f_ischinese, "f_ischinese"},
                            {&it.f_forsearchshow, "f_forsearchshow"},
                            {&it.f_supportpad, "f_supportpad"}})
    *field = GetJsonBool(element, key);

  const WebHostFamily family = ConfiguredHostFamily();
  const UrlKeys lan = {{L"lan", ConfiguredLanguage()}};
  if (UsesMainHost()) {
    const wchar_t* p = isSoft ? L"soft" : L"game";
    const std::wstring& tail = DeviceTail();
    it.detailUrl = FormatWebUrl(WebHostKind::Main, family,
                                L"App/Detail.aspx?position=%d&f_id=%d&p=%s&positionindex=%d",
                                {kDetailPosition, it.f_id, p, index}, lan, tail);
    it.f_downurl = FormatWebUrl(
        WebHostKind::Main, family,
        L"app/controller.ashx?act=download&position=%d&f_id=%d&p=%s&positionindex=%d",
        {kDownloadPosition, it.f_id, p, index}, lan, tail);
  } else {
    const std::wstring encodedKeyword = Encoded(keyword);
    it.detailUrl = FormatWebUrl(
        WebHostKind::Store, family,
        L"SoftDetail.aspx?position=%d&platform=%s&fw=%s&ClientVer=%s&id=%d&keyword=%s",
        {kDetailPosition, isPad ? L"iPad" : L"iPhone", fw, L"5.0", it.f_id, encodedKeyword}, lan);
    it.f_downurl = FormatWebUrl(
        WebHostKind::Store, family,
        L"xmlController.ashx?action=dostat&position=%d&ClientVer=%s&f_id=%d&price=%f&f_name=%s"
        L"&f_version=%s&f_img=%s&f_identifier=%s&f_summary=%s&secure=SAFE&ext=ipa&keyword=%s",
        {kDownloadPosition, ClientVersion(), it.f_id, it.Price, Encoded(it.f_name),
         it.f_version, it.f_imgsrc, it.f_identifier, L"", encodedKeyword},
        lan);
  }
  it.kind = itemKind;
}

// ---- the suggestion source ------------------------------------------------------

CGetWebAppKeySource::CGetWebAppKeySource(std::wstring keyword, std::wstring deviceId, bool isSoft,
                                         int platform, bool isPad, std::wstring fw, int pageSize)
    : CGetWebAppSource(std::move(keyword), std::move(deviceId), isSoft, platform, isPad,
                       std::move(fw), pageSize) {
  // Assigned in the body because a constructor's initialiser list cannot set a member that belongs
  // to a base class.
  itemKind = true;
}

// Goes through ReadKeyAnswer instead of ReadAnswer, because this answer can carry a download
// template that must be known before the items are parsed.
int CGetWebAppKeySource::GetData(ItemList& items) { return ReadKeyAnswer(Fetch(BuildUrl()), items); }

int CGetWebAppKeySource::ReadKeyAnswer(const std::string& answer, ItemList& items) {
  const JsonDoc doc(answer);
  if (GetJsonInt(doc.Root(), "code") != 0) return 0;
  const int count = GetJsonInt(doc.Root(), "cnt");
  cJSON* node = doc.Member("result");
  if (cJSON_IsObject(node)) {
    downloadTemplate = GetJsonWString(node, "downloadUrl");
    node = cJSON_GetObjectItem(node, "apps");
  }
  maxUrlChars_ = CapSetting(L"WebApp.MaxDownloadUrlChars", kDefaultMaxDownloadUrlChars);
  oversizeAddresses_ = 0;
  ParseList(node, items);
  if (oversizeAddresses_ > 0) {
    LogHelper::GetInstance()->Write(0, L"WebAppSource: %I64d download addresses over %I64d characters left empty",
                                    static_cast<long long>(oversizeAddresses_),
                                    static_cast<long long>(maxUrlChars_));
  }
  return count;
}

std::string CGetWebAppKeySource::BuildUrl() {
  const UrlKeys keys = {{L"proj", ConfiguredProjectId()}, {L"lan", ConfiguredLanguage()}};
  const wchar_t* path =
      UsesMainHost()
          ? L"service.ashx?act=1001&iv=5&platform=%d&fw=%s&pad=%d&size=%d&sv=%s&keyword=%s&imei=%S"
          : L"service.ashx?act=303&iv=5&platform=%d&fw=%s&pad=%d&size=%d&sv=%s&keyword=%s&imei=%S";
  return FormatWebUrlUtf8(WebHostKind::Suggestion, ConfiguredHostFamily(), path,
                          {PlatformNumber(), fw, isPad ? 1 : 0, pageSize, ClientVersion(),
                           Encoded(keyword), imei},
                          keys);
}

std::string CGetWebAppKeySource::GetListKey() { return "result"; }

void CGetWebAppKeySource::ParseItem(int index, WebAppItem* item, cJSON* element) {
  WebAppItem& it = *item;
  it.f_id = GetJsonInt(element, "id");
  it.f_platform = GetJsonInt(element, "platform");
  it.f_name = GetJsonWString(element, "name");
  it.f_imgsrc = GetJsonWString(element, "imgsrc");
  it.f_summary = GetJsonWString(element, "summary");
  it.f_category_name = GetJsonWString(element, "category");
  it.f_identifier = GetJsonWString(element, "identifier");
  it.sizeText = GetJsonWString(element, "size");
  it.f_supportpad = GetJsonBool(element, "supportpad");

  // The placeholders in this order; a value is put in as text, so one that
  // holds a later placeholder is replaced as well, as in the template. A
  // template already over the cap is not expanded (nor copied) at all: each
  // item would cost its whole length again.
  it.f_downurl.clear();
  if (downloadTemplate.size() > maxUrlChars_) {
    ++oversizeAddresses_;
    return;
  }
  std::wstring url = downloadTemplate;
  for (const auto& [placeholder, value] :
       {std::pair<const wchar_t*, std::wstring>{L"{category}", it.f_category_name},
        {L"{index}", CStrOperation::IntToWString(index)},
        {L"{id}", CStrOperation::IntToWString(it.f_id)},
        {L"{name}", Encoded(it.f_name)},
        {L"{identifier}", it.f_identifier},
        {L"{imgsrc}", it.f_imgsrc}}) {
    if (!ReplaceWithin(url, placeholder, value, maxUrlChars_)) {
      ++oversizeAddresses_;  // the partial text goes with `url`
      return;
    }
  }
  it.f_downurl = std::move(url);
}

// ---- the recommendation source ----------------------------------------------------

CGetWebAppCommendSource::CGetWebAppCommendSource(std::wstring keyword, std::wstring deviceId,
                                                 bool isSoft, int platform, bool isPad,
                                                 std::wstring fw, int pageSize)
    : CGetWebAppSource(std::move(keyword), std::move(deviceId), isSoft, platform, isPad,
                       std::move(fw), pageSize) {
  // CGetWebAppSource::ParseItem copies this flag into the kind of each item it fills.
  itemKind = true;
}

std::string CGetWebAppCommendSource::BuildUrl() {
  const WebHostFamily family = ConfiguredHostFamily();
  const std::wstring language = ConfiguredLanguage();
  // Software is -1 here, not the 2 that the search URL's game parameter uses; games are 1 in both.
  const int isgame = isSoft ? -1 : 1;
  if (UsesMainHost()) {
    // The keyword plays no part in a recommendation; the request goes by imei, platform and
    // firmware. The last key is named "ids" for family A and "id" for the others, while the store
    // host below takes "ids" for all.
    return FormatWebUrlUtf8(
        WebHostKind::Main, family,
        L"app/controller.ashx?act=getrecommendsoftsbyimei&imei=%S&platform=%d&fw=%S&isgame=%d"
        L"&num=%d",
        {imei, PlatformNumber(), fw, isgame, pageSize},
        {{L"lan", language}, {family == WebHostFamily::A ? L"ids" : L"id", L""}});
  }
  // The family A path has no num parameter, so pageSize, still last in the shared argument list,
  // has no placeholder there. The act value is spelled differently from the main host's, and each
  // spelling is sent as it stands.
  const wchar_t* path =
      family == WebHostFamily::A
          ? L"controller.ashx?act=getreccommendsoftsbyimei&imei=%S&platform=%d&fw=%S&isgame=%d"
          : L"controller.ashx?act=getreccommendsoftsbyimei&imei=%S&platform=%d&fw=%S&isgame=%d"
            L"&num=%d";
  return FormatWebUrlUtf8(WebHostKind::Store, family, path,
                          {imei, PlatformNumber(), fw, isgame, pageSize},
                          {{L"lan", language}, {L"ids", L""}});
}

}  // namespace VxK2Ostrel
