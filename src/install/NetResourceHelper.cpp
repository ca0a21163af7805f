/*
 * Recognises links that carry an action word and reads their query into a NetResourceItem.
 * ParseNetResourceURL drives the work: it finds the action, empties the item's texts, has ParseUrl
 * split and decode the query, and then assigns each pair by its key. The ring kind and the change
 * from book to software are settled after all pairs are in, because they depend on module and type
 * together. The functions share only constant tables, so calls do not affect one another.
 */
#include "install/NetResourceHelper.h"

#include <climits>
#include <cwctype>
#include <utility>
#include <vector>

#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "web/DecimalText.h"

namespace {

// Tried in this order; the first found gives the action.
constexpr std::pair<const wchar_t*, NetResourceAction> kActionWords[] = {
    {L"action=download", NetResourceAction_Download},
    {L"action=update", NetResourceAction_Update},
    {L"action=setring", NetResourceAction_SetRing},
    {L"action=setnotify", NetResourceAction_SetNotify},
    {L"action=saveaswallpaper", NetResourceAction_SaveAsWallpaper},
    {L"action=setwallpaper", NetResourceAction_SetWallpaper},
    {L"action=settheme", NetResourceAction_SetTheme},
    {L"action=readfile", NetResourceAction_ReadFile},
    {L"action=partnerdownload", NetResourceAction_PartnerDownload},
};

// These words are compared whole and without regard to case, so their mixed spelling is harmless.
// The action words above are searched for in a lower-cased link and must stay lower case.
constexpr std::pair<const wchar_t*, NetResourceModule> kModuleWords[] = {
    {L"Soft", NetResourceModule_Soft},   {L"Ring", NetResourceModule_Ring},
    {L"Music", NetResourceModule_Music}, {L"Pic", NetResourceModule_Pic},
    {L"video", NetResourceModule_Video}, {L"book", NetResourceModule_Book},
    {L"theme", NetResourceModule_Theme},
};

bool Same(const std::wstring& a, const wchar_t* b) { return CStrOperation::CompareUnCase(a, b) == 0; }

// atoi; a number outside int gives 0.
int ReadInt(const std::wstring& text) { return DecimalToIntOrZero(std::wstring_view(text)); }

// The texts of the item a query key fills, tried in this order without
// regard to case; "module", "name", "datapackage" and "preinstalltype" are
// handled apart.
std::wstring* TextFor(NetResourceItem& item, const std::wstring& key) {
  // Pointers to members let one loop serve all the texts. Keys are compared whole, so "position"
  // does not catch "positionIndex". A field added here also belongs in the clearing list of
  // ParseNetResourceURL, or a reused item keeps its old text.
  const std::pair<const wchar_t*, std::wstring NetResourceItem::*> fields[] = {
      {L"Filesize", &NetResourceItem::fileSize},
      {L"url", &NetResourceItem::downloadUrl},
      {L"src", &NetResourceItem::src},
      {L"identify", &NetResourceItem::identifier},
      {L"vername", &NetResourceItem::versionName},
      {L"vercode", &NetResourceItem::versionCode},
      {L"icon", &NetResourceItem::icon},
      {L"info", &NetResourceItem::info},
      {L"type", &NetResourceItem::type},
      {L"singer", &NetResourceItem::singer},
      {L"album", &NetResourceItem::album},
      {L"resolution", &NetResourceItem::resolution},
      {L"fmd5", &NetResourceItem::fileMd5},
      {L"resid", &NetResourceItem::resId},
      {L"K2hash", &NetResourceItem::hash},
      {L"position", &NetResourceItem::position},
      {L"positionIndex", &NetResourceItem::positionIndex},
  };
  for (const auto& [word, field] : fields) {
    if (Same(key, word)) return &(item.*field);
  }
  // Null tells the caller to go on to the next group of keys; a key that no group knows is
  // ignored.
  return nullptr;
}

// The alternative keys, tried after "datapackage" and "preinstalltype".
std::wstring* AlternativeTextFor(NetResourceItem& item, const std::wstring& key) {
  // Each of these fields except name is also filled by a key of TextFor, so a link may carry both
  // spellings for one field.
  const std::pair<const wchar_t*, std::wstring NetResourceItem::*> fields[] = {
      {L"f_id", &NetResourceItem::resId},          {L"f_identifier", &NetResourceItem::identifier},
      {L"f_name", &NetResourceItem::name},         {L"f_version", &NetResourceItem::versionName},
      {L"f_img", &NetResourceItem::icon},          {L"f_summary", &NetResourceItem::info},
  };
  for (const auto& [word, field] : fields) {
    if (Same(key, word)) return &(item.*field);
  }
  return nullptr;
}

}  // namespace

bool NetResourceHelper::IsNetResourceAction(std::wstring link, NetResourceAction* action) {
  const std::wstring lower = CStrOperation::toLowerW(std::move(link));
  NetResourceAction found = NetResourceAction_None;
  // Table order decides, not the position in the link: with "action=update" before
  // "action=download", the result is still Download. The word may stand anywhere in the link, not
  // only in the query.
  for (const auto& [word, value] : kActionWords) {
    if (lower.find(word) != std::wstring::npos) {
      found = value;
      break;
    }
  }
  if (action != nullptr) *action = found;
  return found != NetResourceAction_None;
}

bool NetResourceHelper::ParseUrl(std::wstring link, std::map<std::wstring, std::wstring>& params) {
  const size_t mark = link.find(L'?');
  if (mark == std::wstring::npos) return false;
  // The split comes before the decoding, so an encoded "&" or "=" inside a value does not cut it.
  for (const std::wstring& piece : CStrOperation::parseStringsW(link.substr(mark + 1), L"&", true)) {
    const size_t eq = piece.find(L'=');
    // A piece without "=" is dropped, which also covers the empty pieces of "a=1&&b=2". The first
    // "=" divides the rest: "a=b=c" gives key "a" with value "b=c", and "a=" gives an empty value.
    if (eq == std::wstring::npos) continue;
    std::wstring value = piece.substr(eq + 1);
    // "%25u" + four hex digits ends up decoded like "%u" + the digits.
    if (value.find(L"%25u") != std::wstring::npos) value = CNetOperation::UnicodeURLDecode(value);
    // Keys are stored undecoded and with their case, so "Name" and "name" are two entries here
    // although they fill the same field later.
    params[piece.substr(0, eq)] = CNetOperation::UnicodeURLDecode(value);
  }
  return true;
}

bool NetResourceHelper::ParseNetResourceURL(std::wstring link, NetResourceItem& item,
                                            NetResourceAction& action) {
  // The action is written even on this failure, as None, while the item is not touched.
  if (!IsNetResourceAction(link, &action)) return false;

  item.resourceUrl = link;
  for (std::wstring NetResourceItem::*text :
       {&NetResourceItem::name, &NetResourceItem::downloadUrl, &NetResourceItem::resId,
        &NetResourceItem::hash, &NetResourceItem::src, &NetResourceItem::fileMd5,
        &NetResourceItem::fileSize, &NetResourceItem::position, &NetResourceItem::positionIndex,
        &NetResourceItem::spareText, &NetResourceItem::identifier, &NetResourceItem::versionName,
        &NetResourceItem::versionCode, &NetResourceItem::icon, &NetResourceItem::info,
        &NetResourceItem::type, &NetResourceItem::singer, &NetResourceItem::album,
        &NetResourceItem::resolution}) {
    (item.*text).clear();
  }

  std::map<std::wstring, std::wstring> params;
  // The link may be moved from here because resourceUrl already holds its copy. On failure the
  // action stays set and the item's texts stay cleared, so a false return does not mean an
  // unchanged item.
  if (!ParseUrl(std::move(link), params)) return false;

  // Map order: the pair visited last wins when two keys fill one field.
  for (const auto& [key, value] : params) {
    // With "f_id=1" and "resid=2", "f_id" sorts first, so resId ends as "2" wherever the two stand
    // in the link.
    if (Same(key, L"module")) {
      // The result is ignored on purpose of the flow: an unknown word leaves the module that the
      // caller put in the item.
      ParseModuleToTaskType(value, item.module);
    } else if (Same(key, L"name")) {
      item.name = CStrOperation::trimLeftW(CStrOperation::trimRightW(value, L" "), L"");
    } else if (std::wstring* text = TextFor(item, key)) {
      *text = value;
    } else if (Same(key, L"datapackage")) {
      // A number other than 1 or 2 resets the field to 0, whereas a missing key keeps the caller's
      // value.
      item.dataPackageType = ParseDataPackAgeType(ReadInt(value));
    } else if (Same(key, L"preinstalltype")) {
      item.thirdPreInstallType = ParseThirdPreInstallType(ReadInt(value));
    } else if (std::wstring* alternative = AlternativeTextFor(item, key)) {
      *alternative = value;
    }
  }

  // For a ring, every type but "messagering" counts as a call ring, an empty one included. For
  // other modules ringKind is not written.
  if (item.module == NetResourceModule_Ring) {
    item.ringKind = Same(item.type, L"callring")      ? kRingKindCall
                    : Same(item.type, L"messagering") ? kRingKindMessage
                                                      : kRingKindCall;
  }
  // A book whose type is an application package, "ipa" or "apk", is treated as software; other
  // books keep their module.
  if (item.module == NetResourceModule_Book && (Same(item.type, L"ipa") || Same(item.type, L"apk"))) {
    item.module = NetResourceModule_Soft;
  }
  return true;
}

bool NetResourceHelper::ParseModuleToTaskType(std::wstring text, NetResourceModule& module) {
  for (const auto& [word, value] : kModuleWords) {
    if (Same(text, word)) {
      module = value;
      return true;
    }
  }
  return false;
}

namespace {

// The range is checked before the cast, so only the values 0, 1 and 2 reach the item: 2 stays 2,
// while 3 or -1 becomes 0.
template <class Enum>
Enum OneOrTwo(int value) {
  return value == 1 || value == 2 ? static_cast<Enum>(value) : static_cast<Enum>(0);
}

}  // namespace

EnumDataPackageType NetResourceHelper::ParseDataPackAgeType(int value) {
  return OneOrTwo<EnumDataPackageType>(value);
}

EnumThirdPreInstallType NetResourceHelper::ParseThirdPreInstallType(int value) {
  return OneOrTwo<EnumThirdPreInstallType>(value);
}
