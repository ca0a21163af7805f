// Resource links: an address whose query holds an action word
// ("action=download", ...) and key/value pairs describing a downloadable
// resource. NetResourceHelper recognises such links and reads one into a
// NetResourceItem. The host calls it directly; the batch-download worker
// calls it for every link of a batch list.
//
// The item's texts are outside input exactly as the link carried them
// (decoded, unchecked): the module joins no path from them, and a host that
// does must check them first.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// In the order the words are tried.
enum NetResourceAction : int32_t {
  NetResourceAction_None = 0,
  NetResourceAction_Download = 1,          // "action=download"
  NetResourceAction_Update = 2,            // "action=update"
  NetResourceAction_SetRing = 3,           // "action=setring"
  NetResourceAction_SetNotify = 4,         // "action=setnotify"
  NetResourceAction_SaveAsWallpaper = 5,   // "action=saveaswallpaper"
  NetResourceAction_SetWallpaper = 6,      // "action=setwallpaper"
  NetResourceAction_SetTheme = 7,          // "action=settheme"
  NetResourceAction_ReadFile = 8,          // "action=readfile"
  NetResourceAction_PartnerDownload = 9,   // "action=partnerdownload"
};

enum NetResourceModule : int32_t {
  NetResourceModule_None = 0,
  NetResourceModule_Soft = 1,
  NetResourceModule_Pic = 2,
  NetResourceModule_Ring = 3,
  NetResourceModule_Music = 4,
  NetResourceModule_Book = 5,
  NetResourceModule_Video = 6,
  NetResourceModule_Theme = 7,
};

// The meanings of 1 and 2 are the host's; the module only carries them.
enum EnumDataPackageType : int32_t {
  EnumDataPackageType_None = 0,
  EnumDataPackageType_1 = 1,
  EnumDataPackageType_2 = 2,
};

enum EnumThirdPreInstallType : int32_t {
  EnumThirdPreInstallType_None = 0,
  EnumThirdPreInstallType_1 = 1,
  EnumThirdPreInstallType_2 = 2,
};

// ringKind values.
constexpr int32_t kRingKindNone = 0;
constexpr int32_t kRingKindCall = 1;
constexpr int32_t kRingKindMessage = 2;

// Shared with the host by value: the order and widths of the fields are
// fixed. Copies are member-wise.
struct NetResourceItem {
  NetResourceModule module = NetResourceModule_None;
  std::wstring resourceUrl;  // the whole link
  std::wstring name;
  std::wstring downloadUrl;
  std::wstring resId;
  std::wstring hash;
  std::wstring src;
  std::wstring fileMd5;
  std::wstring fileSize;  // the text as sent
  std::wstring position;
  std::wstring positionIndex;
  std::wstring spareText;  // the host's; cleared by every parse
  std::wstring identifier;
  std::wstring versionName;
  std::wstring versionCode;
  std::wstring icon;
  std::wstring info;
  EnumDataPackageType dataPackageType = EnumDataPackageType_None;
  EnumThirdPreInstallType thirdPreInstallType = EnumThirdPreInstallType_None;
  std::wstring type;
  int32_t ringKind = kRingKindNone;
  std::wstring singer;
  std::wstring album;
  std::wstring resolution;
};

// Stateless; every member is static and may run on any thread at once.
class NetResourceHelper {
 public:
  NetResourceHelper() = default;
  ~NetResourceHelper() = default;
  NetResourceHelper(const NetResourceHelper&) = default;
  NetResourceHelper& operator=(const NetResourceHelper&) = default;

  // True when the link holds an action word (matched in its lower-cased
  // form); the action, or 0, is written through `action` unless it is null.
  static bool IsNetResourceAction(std::wstring link, NetResourceAction* action);

  // Reads a resource link into `item`. Without an action word: false, item
  // untouched. Otherwise resourceUrl is set and the other texts cleared
  // (the four numbers keep what the caller put there); false when the link
  // has no "?".
  static bool ParseNetResourceURL(std::wstring link, NetResourceItem& item,
                                  NetResourceAction& action);

  // The decoded key/value pairs of the query after the first "?" (a later
  // key replaces an earlier one). False, map untouched, without a "?".
  static bool ParseUrl(std::wstring link, std::map<std::wstring, std::wstring>& params);

 private:
  // False, module untouched, for a word that names no module.
  static bool ParseModuleToTaskType(std::wstring text, NetResourceModule& module);
  static EnumDataPackageType ParseDataPackAgeType(int value);
  static EnumThirdPreInstallType ParseThirdPreInstallType(int value);
};
