// Resource links, read on the caller's thread without a host.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "install/NetResourceHelper.h"

namespace {

// Checks the link reader from its smallest step to the whole: finding the action word, splitting
// and decoding the query, then filling an item from the decoded keys. ParseNetResourceURL combines
// the first two steps, so their rules show up again in its results. The larger tables pair a link
// with what must come out, and the loops below them start from preset values, so that a field left
// alone can be told from one that was written.
struct ActionCase {
  const wchar_t* link;
  NetResourceAction action;
};

// The search runs over the raw link, ignoring case, in a fixed order of words and not by place in
// the link: with update first and download after it, Download wins. Escapes are not decoded
// beforehand, so action%3Ddownload does not count. No word end is required, so action=downloads
// counts as Download.
TEST(NetResourceHelperTest, ActionWordsAreTriedInTheirOrder) {
  const ActionCase cases[] = {
      {L"http://x/?ACTION=Download", NetResourceAction_Download},
      {L"http://x/?action=update&action=download", NetResourceAction_Download},
      {L"http://x/?action=update", NetResourceAction_Update},
      {L"http://x/?action=setring", NetResourceAction_SetRing},
      {L"http://x/?action=setnotify", NetResourceAction_SetNotify},
      {L"http://x/?action=saveaswallpaper", NetResourceAction_SaveAsWallpaper},
      {L"http://x/?action=setwallpaper", NetResourceAction_SetWallpaper},
      {L"http://x/?action=settheme", NetResourceAction_SetTheme},
      {L"http://x/?action=readfile", NetResourceAction_ReadFile},
      {L"http://x/?action=partnerdownload", NetResourceAction_PartnerDownload},
      // "action=partnerdownload" holds no earlier word; a word inside a value counts.
      {L"http://x/?u=action%3Ddownload&action=settheme", NetResourceAction_SetTheme},
      {L"http://x/?go=action=downloads", NetResourceAction_Download},
      {L"http://x/?action=play", NetResourceAction_None},
      {L"", NetResourceAction_None},
  };
  for (const ActionCase& c : cases) {
    // Starts at a value other than None, so the cases without a known word prove that the function
    // resets the output.
    NetResourceAction action = NetResourceAction_Update;
    EXPECT_EQ(NetResourceHelper::IsNetResourceAction(c.link, &action),
              c.action != NetResourceAction_None)
        << c.link;
    EXPECT_EQ(action, c.action) << c.link;
    // The output pointer may be null; the return value must be the same as with one.
    EXPECT_EQ(NetResourceHelper::IsNetResourceAction(c.link, nullptr),
              c.action != NetResourceAction_None);
  }
}

TEST(NetResourceHelperTest, ParseUrlSplitsAndDecodesTheQuery) {
  // The entry put in beforehand shows that parsing adds to the map. Without a "?" the call fails
  // and leaves the map as it was, even though the link holds "a=b".
  std::map<std::wstring, std::wstring> params{{L"old", L"kept"}};
  EXPECT_FALSE(NetResourceHelper::ParseUrl(L"http://x/path&a=b", params));
  EXPECT_EQ(params.size(), 1u);

  // A pair splits at its first "=", so k gets "a=b". A part without "=" is dropped, "e=" stores an
  // empty text, and the later of two equal keys wins. A plus becomes a blank while %2B becomes a
  // plus. Percent escapes are decoded once, then %uXXXX: %2541 stops at %41, but %25u4E2D first
  // becomes %u4E2D and then the character. Only the first "?" starts the query.
  ASSERT_TRUE(NetResourceHelper::ParseUrl(
      L"http://x/p?k=a=b&&bare&e=&a=1&a=2&p=%2B+x&u=%25u4E2D&h=%2541&z=%E4%B8%AD&w=%u4E2D?q", params));
  const std::map<std::wstring, std::wstring> expected{
      {L"old", L"kept"}, {L"k", L"a=b"}, {L"e", L""},       {L"a", L"2"},
      {L"p", L"+ x"},    {L"u", L"\u4E2D"}, {L"h", L"%41"}, {L"z", L"\u4E2D"},
      {L"w", L"\u4E2D?q"},
  };
  EXPECT_EQ(params, expected);

  // A "?" with nothing after it counts as success with no pairs, since only its absence is a
  // failure.
  std::map<std::wstring, std::wstring> none;
  EXPECT_TRUE(NetResourceHelper::ParseUrl(L"http://x/?", none));
  EXPECT_TRUE(none.empty());
}

struct ItemCase {
  const char* what;
  const wchar_t* link;
  // The module set in the item before the call. It must survive when the link names no known
  // module, and it takes part in the ring rule.
  NetResourceModule preset;
  bool ok;
  NetResourceModule module;
  int32_t ringKind;
  EnumDataPackageType dataPackage;
  EnumThirdPreInstallType preInstall;
};

TEST(NetResourceHelperTest, ModuleRingKindAndNumbers) {
  // Ring kind is 2 for MessageRing, 1 for other rings, and 0 for other modules. A book of type apk
  // or ipa becomes Soft. Only 1 and 2 appear as package numbers; 7 gives 0. Numbers read as atoi
  // does, so " 2abc" is 2 and "+1" is 1. The two huge values test narrowing: 4294967298 is 2^32 +
  // 2 and would wrap to 2 in 32 bits, and -4294967295 would wrap to 1, yet both must give 0.
  const ItemCase cases[] = {
      {"module words ignore case", L"h://x/?action=download&module=sOfT", NetResourceModule_None,
       true, NetResourceModule_Soft, 0, EnumDataPackageType_None, EnumThirdPreInstallType_None},
      {"unknown module keeps the preset", L"h://x/?action=download&module=game",
       NetResourceModule_Pic, true, NetResourceModule_Pic, 0, EnumDataPackageType_None,
       EnumThirdPreInstallType_None},
      {"call ring", L"h://x/?action=setring&module=Ring&type=CallRing", NetResourceModule_None,
       true, NetResourceModule_Ring, 1, EnumDataPackageType_None, EnumThirdPreInstallType_None},
      {"message ring", L"h://x/?action=setring&module=Ring&type=MessageRing",
       NetResourceModule_None, true, NetResourceModule_Ring, 2, EnumDataPackageType_None,
       EnumThirdPreInstallType_None},
      {"other ring type", L"h://x/?action=setring&module=ring&type=other", NetResourceModule_None,
       true, NetResourceModule_Ring, 1, EnumDataPackageType_None, EnumThirdPreInstallType_None},
      {"ring without type", L"h://x/?action=setring&module=ring", NetResourceModule_None, true,
       NetResourceModule_Ring, 1, EnumDataPackageType_None, EnumThirdPreInstallType_None},
      {"preset ring", L"h://x/?action=setring", NetResourceModule_Ring, true,
       NetResourceModule_Ring, 1, EnumDataPackageType_None, EnumThirdPreInstallType_None},
      {"book of type APK is soft", L"h://x/?action=download&module=book&type=APK",
       NetResourceModule_None, true, NetResourceModule_Soft, 0, EnumDataPackageType_None,
       EnumThirdPreInstallType_None},
      {"book of type ipa is soft", L"h://x/?action=download&module=book&type=ipa",
       NetResourceModule_None, true, NetResourceModule_Soft, 0, EnumDataPackageType_None,
       EnumThirdPreInstallType_None},
      {"book of type pdf stays", L"h://x/?action=download&module=book&type=pdf",
       NetResourceModule_None, true, NetResourceModule_Book, 0, EnumDataPackageType_None,
       EnumThirdPreInstallType_None},
      {"numbers 2 and 1", L"h://x/?action=download&datapackage=2&PreInstallType=1",
       NetResourceModule_None, true, NetResourceModule_None, 0, EnumDataPackageType_2,
       EnumThirdPreInstallType_1},
      {"7 and no digits give 0", L"h://x/?action=download&datapackage=7&preinstalltype=x2",
       NetResourceModule_None, true, NetResourceModule_None, 0, EnumDataPackageType_None,
       EnumThirdPreInstallType_None},
      {"read like atoi", L"h://x/?action=download&datapackage=%202abc&preinstalltype=%2B1",
       NetResourceModule_None, true, NetResourceModule_None, 0, EnumDataPackageType_2,
       EnumThirdPreInstallType_1},
      {"out of range gives 0", L"h://x/?action=download&datapackage=4294967298&preinstalltype=-4294967295",
       NetResourceModule_None, true, NetResourceModule_None, 0, EnumDataPackageType_None,
       EnumThirdPreInstallType_None},
      {"no action word", L"h://x/?module=soft", NetResourceModule_Music, false,
       NetResourceModule_Music, 0, EnumDataPackageType_None, EnumThirdPreInstallType_None},
  };
  for (const ItemCase& c : cases) {
    // A new item for each case, so the expected zeros are its defaults unless the link sets them.
    NetResourceItem item;
    item.module = c.preset;
    NetResourceAction action = NetResourceAction_None;
    EXPECT_EQ(NetResourceHelper::ParseNetResourceURL(c.link, item, action), c.ok) << c.what;
    EXPECT_EQ(item.module, c.module) << c.what;
    EXPECT_EQ(item.ringKind, c.ringKind) << c.what;
    EXPECT_EQ(item.dataPackageType, c.dataPackage) << c.what;
    EXPECT_EQ(item.thirdPreInstallType, c.preInstall) << c.what;
  }
}

TEST(NetResourceHelperTest, EveryKeyFillsItsField) {
  // Where several keys feed one field, the last in the map's sorted order wins, not the last in
  // the link: "f_img" stands after "icon" here and still loses. Capitals sort before small
  // letters, so "Name" comes before "f_name" and "name". The unknown key must do no harm.
  const std::wstring link =
      L"http://x/res?ACTION=Download&module=soft&url=a%20b&Name=upper&f_name=alt&name=%20abc%20%20"
      L"&f_id=1&resid=2&K2hash=h&src=s&fmd5=m&Filesize=12%20KB&position=p&positionIndex=pi"
      L"&f_identifier=fi&identify=id&f_version=fv&vername=vn&vercode=vc&icon=ic&f_img=fimg"
      L"&f_summary=fs&info=in&type=t&singer=si&album=al&resolution=r&spare=x&unknown=y";
  NetResourceItem item;
  // Shows that the call clears this text and that the "spare" key does not fill it.
  item.spareText = L"host text";
  NetResourceAction action = NetResourceAction_None;
  ASSERT_TRUE(NetResourceHelper::ParseNetResourceURL(link, item, action));
  EXPECT_EQ(action, NetResourceAction_Download);
  // Kept exactly as passed in, escapes included, while the other texts are stored decoded.
  EXPECT_EQ(item.resourceUrl, link);
  EXPECT_EQ(item.module, NetResourceModule_Soft);
  EXPECT_EQ(item.downloadUrl, L"a b");
  EXPECT_EQ(item.name, L" abc");  // "name" beats "Name" and "f_name"; trailing blanks go
  EXPECT_EQ(item.resId, L"2");    // "resid" beats "f_id"
  EXPECT_EQ(item.hash, L"h");
  EXPECT_EQ(item.src, L"s");
  EXPECT_EQ(item.fileMd5, L"m");
  EXPECT_EQ(item.fileSize, L"12 KB");
  EXPECT_EQ(item.position, L"p");
  EXPECT_EQ(item.positionIndex, L"pi");
  EXPECT_EQ(item.spareText, L"");
  EXPECT_EQ(item.identifier, L"id");
  EXPECT_EQ(item.versionName, L"vn");
  EXPECT_EQ(item.versionCode, L"vc");
  EXPECT_EQ(item.icon, L"ic");  // "f_img" sorts first, so "icon" wins
  EXPECT_EQ(item.info, L"in");
  EXPECT_EQ(item.type, L"t");
  EXPECT_EQ(item.singer, L"si");
  EXPECT_EQ(item.album, L"al");
  EXPECT_EQ(item.resolution, L"r");
}

// With no rival key present, the f_ forms must fill the fields on their own. Trimming belongs to
// the "name" key alone: the same blanks at the end stay when the text comes from "f_name".
TEST(NetResourceHelperTest, AlternativeKeysAloneFillTheirFields) {
  NetResourceItem item;
  NetResourceAction action = NetResourceAction_None;
  ASSERT_TRUE(NetResourceHelper::ParseNetResourceURL(
      L"h://x/?action=update&f_id=9&f_identifier=com.a&f_name=%20n%20&f_version=1.0&f_img=i&"
      L"f_summary=s",
      item, action));
  EXPECT_EQ(action, NetResourceAction_Update);
  EXPECT_EQ(item.resId, L"9");
  EXPECT_EQ(item.identifier, L"com.a");
  EXPECT_EQ(item.name, L" n ");  // not trimmed
  EXPECT_EQ(item.versionName, L"1.0");
  EXPECT_EQ(item.icon, L"i");
  EXPECT_EQ(item.info, L"s");
}

TEST(NetResourceHelperTest, FailuresLeaveTheItemAsThePartSays) {
  // The item is preset in texts, module and numbers, and copied afresh before each of the three
  // calls, so what remains afterwards shows how far the parser got.
  NetResourceItem filled;
  filled.name = L"old";
  filled.type = L"old";
  filled.module = NetResourceModule_Theme;
  filled.ringKind = 2;
  filled.dataPackageType = EnumDataPackageType_1;

  NetResourceItem item = filled;
  NetResourceAction action = NetResourceAction_Update;
  // With no action word the parser stops before it touches the item: the old name stays, no link
  // is stored, and module=soft is not read. Only the action is reset to None.
  EXPECT_FALSE(NetResourceHelper::ParseNetResourceURL(L"http://x/?module=soft", item, action));
  EXPECT_EQ(action, NetResourceAction_None);
  EXPECT_EQ(item.name, L"old");
  EXPECT_EQ(item.resourceUrl, L"");

  // Without "?": the link is kept and the other texts cleared, numbers stay.
  item = filled;
  // The action word is found in the path, so this call gets one step further. The link is stored
  // and the texts are cleared before the missing "?" makes it fail, so a caller must not expect
  // the old texts after a false result.
  EXPECT_FALSE(NetResourceHelper::ParseNetResourceURL(L"http://x/action=download", item, action));
  EXPECT_EQ(action, NetResourceAction_Download);
  EXPECT_EQ(item.resourceUrl, L"http://x/action=download");
  EXPECT_EQ(item.name, L"");
  EXPECT_EQ(item.type, L"");
  EXPECT_EQ(item.module, NetResourceModule_Theme);
  EXPECT_EQ(item.ringKind, 2);
  EXPECT_EQ(item.dataPackageType, EnumDataPackageType_1);

  // Only the action: true, every text but the link empty.
  item = filled;
  EXPECT_TRUE(NetResourceHelper::ParseNetResourceURL(L"http://x/?action=download", item, action));
  EXPECT_EQ(item.resourceUrl, L"http://x/?action=download");
  EXPECT_EQ(item.name, L"");
  // The query holds no module key, so the preset stays on success too.
  EXPECT_EQ(item.module, NetResourceModule_Theme);
}

}  // namespace
