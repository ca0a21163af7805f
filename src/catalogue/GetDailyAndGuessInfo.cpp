#include "catalogue/GetDailyAndGuessInfo.h"

#include "common/CCodeOperation.h"
#include "device/DeviceData.h"
#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

namespace {

std::string DailyText(VxNetResponse::IHttpInterface& http, const DailyQueryParams& p) {
  ServiceRoad::ParamText text(http);
  text.Add("platform", p.platform)
      .Add("fw", p.fw)
      .Add("isipad", p.isipad ? 1 : 0)
      .Add("imei", p.imei)
      .Add("idfs", p.idfs);
  return text.text();
}

std::string ClearUpText(VxNetResponse::IHttpInterface& http, const ClearUpQueryParams& p) {
  ServiceRoad::ParamText text(http);
  text.Add("platform", p.platform)
      .Add("fw", p.fw)
      .Add("ispad", p.ispad)
      .Add("imei", p.imei)
      .Add("ids", p.ids)
      .Add("isgame", p.isgame)
      .Add("num", p.num)
      .Add("fnum", p.fnum);
  return text.text();
}

std::vector<DailySoftItem> ReadDailyList(CNetStreamExport& s) {
  return s.ReadList<DailySoftItem>([](CNetStreamExport& r) {
    DailySoftItem item;
    // The stream is read front to back, so these reads must keep the wire order; one left out or
    // swapped would shift every later field and record.
    item.id = r.ReadInt();
    for (std::string* t :
         {&item.text1, &item.text2, &item.text3, &item.text4, &item.text5, &item.text6, &item.text7})
      *t = r.ReadPrefixedString();
    // Keeps the low 32 bits: a wire value of 4294967301 (2^32 + 5) is stored as 5.
    item.number1 = static_cast<int>(static_cast<uint32_t>(r.ReadInt64()));
    item.number2 = r.ReadInt();
    item.text8 = r.ReadPrefixedString();
    item.text9 = r.ReadPrefixedString();
    return item;
  });
}

}  // namespace

std::string JoinAppIds(const std::vector<std::wstring>& ids, wchar_t separator, IdJoin join) {
  std::wstring text;
  for (size_t i = 0; i < ids.size(); ++i) {
    // For ids "a" and "b" with ',' Between gives "a,b" and AfterEach gives "a,b,". No ids give an
    // empty text in both modes.
    if (join == IdJoin::Between && i != 0) text += separator;
    text += ids[i];
    if (join == IdJoin::AfterEach) text += separator;
  }
  return CCodeOperation::WstringToString(text);
}

std::string GetInstalledAppIds(const std::wstring& deviceId) {
  VxK2Corvane::DeviceData* device = ServiceRoad::FindDevice(deviceId);
  if (device == nullptr) return std::string();
  return JoinAppIds(device->GetAppManagerEx()->GetAppIds(), L',', IdJoin::AfterEach);
}

bool ParseDailyLists(CNetStreamExport& s, DailyLists& out) {
  // Cleared before the answer is opened, so a failed open leaves no records from an earlier parse
  // in out.
  out = DailyLists();
  if (!OpenAnswer(s)) return false;
  // Both lists sit inside the structure OpenAnswer entered, so they are read one after the other
  // before EndStruct.
  out.first = ReadDailyList(s);
  out.second = ReadDailyList(s);
  s.EndStruct();
  return true;
}

GetDailyAndGuessInfo::GetDailyAndGuessInfo(VxNetResponse::IHttpInterface* http,
                                           const DailyQueryParams& params)
    : DailyListsRequest(http, WebHostKind::Main, L"/protocol/getdailyandguessinfo",
                        ServiceRoad::Method::FormPost, DailyText(*http, params)) {}

GetDailyAndGuessInfoForGenuine::GetDailyAndGuessInfoForGenuine(
    VxNetResponse::IHttpInterface* http, const DailyQueryParams& params)
    : DailyListsRequest(http, WebHostKind::Store, L"/controller.ashx?act=getdailyandguessinfo",
                        ServiceRoad::Method::FormPost, DailyText(*http, params)) {}

GetRecommendSoftsForClearUp::GetRecommendSoftsForClearUp(VxNetResponse::IHttpInterface* http,
                                                         const ClearUpQueryParams& params)
    : DailyListsRequest(http, WebHostKind::Main, L"/protocol/GetRecommendSoftsForClearUp",
                        ServiceRoad::Method::FormPost, ClearUpText(*http, params)) {}
