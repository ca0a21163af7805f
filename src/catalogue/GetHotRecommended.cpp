#include "catalogue/GetHotRecommended.h"

#include "common/CCodeOperation.h"
#include "framework/LogHelper.h"
#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

namespace {

std::string HotText(VxNetResponse::IHttpInterface& http, const HotRecommendedParams& p) {
  ServiceRoad::ParamText text(http);
  text.Add("platform", p.platform)
      .Add("fw", p.fw)
      .Add("resolution", p.resolution)
      .Add("mobiletype", p.mobiletype)
      .Add("type", p.type)
      .Add("isipad", p.isipad);
  return text.text();
}

std::string HotStoreText(VxNetResponse::IHttpInterface& http,
                         const HotRecommendedNoJaibreakParams& p) {
  ServiceRoad::ParamText text(http);
  text.Add("platform", p.platform).Add("fw", p.fw).Add("isgame", p.isgame).Add("isipad", p.isipad);
  return text.text();
}

}  // namespace

bool ParseHotRecommended(CNetStreamExport& s, HotRecommendedAnswer& out) {
  out = HotRecommendedAnswer();
  if (!OpenAnswer(s)) return false;
  out.items = s.ReadList<HotRecommendedItem>([](CNetStreamExport& r) {
    HotRecommendedItem item;
    item.text1 = r.ReadPrefixedString();
    item.text2 = r.ReadPrefixedString();
    item.text3 = r.ReadPrefixedString();
    item.text4 = r.ReadPrefixedString();
    item.number1 = static_cast<int>(static_cast<uint32_t>(r.ReadInt64()));
    item.text5 = r.ReadPrefixedString();
    item.number2 = r.ReadInt();
    item.number3 = r.ReadInt();
    item.text6 = r.ReadPrefixedString();
    item.text7 = r.ReadPrefixedString();
    item.number4 = r.ReadInt();
    item.text8 = r.ReadPrefixedString();
    item.flag = r.ReadByte() == 1;
    return item;
  });
  s.EndStruct();
  out.parsed = true;
  out.boundMet = s.Exhausted();
  return true;
}

// Leaves `out` untouched when it returns false.
bool ConvertHotRecommendedItem(HotRecommendedSoft* out, const HotRecommendedItem& record) {
  if (record.text1.empty()) {
    LogHelper* log = LogHelper::GetInstance();
    if (log->GetLevel() <= 0) log->WriteDebug(L"HotRecommended 数据为空");
    return false;
  }
  out->text1 = CCodeOperation::UTF_8ToUnicode(record.text1);
  out->text2 = CCodeOperation::StringToWstring(record.text2);
  out->text3 = CCodeOperation::UTF_8ToUnicode(record.text3);
  out->number1 = record.number1;
  // The record's text4 is not carried over, so from here the numbering shifts by one: text5 goes
  // to text4, text6 to text5, up to text8 to text7.
  out->text4 = CCodeOperation::UTF_8ToUnicode(record.text5);
  out->number2 = record.number2;
  out->number3 = record.number3;
  out->text5 = CCodeOperation::StringToWstring(record.text6);
  out->text6 = CCodeOperation::StringToWstring(record.text7);
  out->number4 = record.number4;
  out->text7 = CCodeOperation::StringToWstring(record.text8);
  out->flag = record.flag;
  return true;
}

GetHotRecommended::GetHotRecommended(VxNetResponse::IHttpInterface* http,
                                     const HotRecommendedParams& params)
    : HotRecommendedRequest(http, WebHostKind::Main, kHotRecommendedPath,
                            ServiceRoad::Method::Get, HotText(*http, params)) {}

GetHotRecommended_NoJaibreak::GetHotRecommended_NoJaibreak(
    VxNetResponse::IHttpInterface* http, const HotRecommendedNoJaibreakParams& params)
    : HotRecommendedRequest(http, WebHostKind::Store, L"/controller.ashx?act=gethotrecommended",
                            ServiceRoad::Method::Get, HotStoreText(*http, params)) {}
