#include "catalogue/GetRecommendSoftsAndActivity.h"

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "framework/LogHelper.h"
#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

namespace {

// Writes only when the log level is 0 or lower.
void Debug(const wchar_t* text) {
  LogHelper* log = LogHelper::GetInstance();
  if (log->GetLevel() <= 0) log->WriteDebug(text);
}

std::wstring Local(const std::string& s) { return CCodeOperation::StringToWstring(s); }
// For texts converted as UTF-8. The converters below choose between this and Local field by field,
// and the choice belongs to the record layout.
std::wstring Utf8(const std::string& s) { return CCodeOperation::UTF_8ToUnicode(s); }

}  // namespace

ServiceRoad::HostClass RecommendSoftsHostClass(bool jailbroken, int platform) {
  return !jailbroken && platform != 0 ? ServiceRoad::HostClass::Store
                                      : ServiceRoad::HostClass::Main;
}

// The list is wrapped in an outer vector: no element means the answer did not parse, while one
// empty inner list means it parsed but held no records.
bool ParseRecommendSoftsAndActivity(CNetStreamExport& s,
                                    std::vector<std::vector<RecommendSoftsActivityItem>>& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  out.push_back(s.ReadList<RecommendSoftsActivityItem>([](CNetStreamExport& r) {
    RecommendSoftsActivityItem item;
    // The texts are read in the order listed here, which must match the stream.
    for (std::string* t : {&item.text1, &item.text2, &item.text3, &item.text4, &item.text5,
                           &item.text6, &item.text7, &item.text8, &item.text9, &item.text10,
                           &item.text11, &item.text12})
      *t = r.ReadPrefixedString();
    return item;
  }));
  s.EndStruct();
  return true;
}

bool ParseRecommendSoftsNoJaibreak(CNetStreamExport& s,
                                   std::vector<RecommendSoftsNoJaibreakGroup>& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  RecommendSoftsNoJaibreakGroup group;
  // Number and title come before the list in the stream, so they must be read even where a caller
  // uses only the items.
  group.number = s.ReadInt();
  group.title = s.ReadPrefixedString();
  group.items = s.ReadList<RecommendSoftsNoJaibreakItem>([](CNetStreamExport& r) {
    RecommendSoftsNoJaibreakItem item;
    item.number1 = r.ReadInt();
    item.text1 = r.ReadPrefixedString();
    item.number2 = r.ReadInt();
    // The texts are read in two runs because number3 stands between text5 and text6.
    for (std::string* t : {&item.text2, &item.text3, &item.text4, &item.text5})
      *t = r.ReadPrefixedString();
    item.number3 = r.ReadInt();
    for (std::string* t : {&item.text6, &item.text7, &item.text8, &item.text9})
      *t = r.ReadPrefixedString();
    return item;
  });
  out.push_back(std::move(group));
  s.EndStruct();
  return true;
}

bool ConvertRecommendSoftsActivityItem(RecommendSoft* out,
                                       const RecommendSoftsActivityItem& record) {
  // Refused only when both texts are empty; either one alone is enough to keep the record.
  if (record.text1.empty() && record.text12.empty()) {
    Debug(L"RecommendSoftsAndActivity 数据为空");
    return false;
  }
  out->fieldA = Local(record.text1);
  out->fieldB = Local(record.text2);
  // Only the exact text "1" sets the flag; "01" or an empty text leaves it false.
  out->flag = record.text3 == "1";
  out->fieldC = Local(record.text4);
  out->fieldD = Local(record.text5);
  out->fieldE = Utf8(record.text6);
  out->fieldF = Utf8(record.text7);
  out->fieldG = Local(record.text8);
  out->fieldH = Local(record.text9);
  out->fieldI = Utf8(record.text10);
  out->fieldJ = Local(record.text11);
  out->fieldK = Local(record.text12);
  return true;
}

// The counterpart for the store layout: here a record is refused when number1 is 0 and text9 is
// empty. `out` is not touched in that case.
bool ConvertRecommendSoftItem(RecommendSoft* out, const RecommendSoftsNoJaibreakItem& record) {
  if (record.number1 == 0 && record.text9.empty()) {
    Debug(L"RecommendSoft 数据为空");
    return false;
  }
  // This layout carries a number where the other has text, so 123 becomes L"123" to suit the
  // shared field.
  out->fieldA = CStrOperation::IntToWString(record.number1);
  out->fieldB = Local(record.text1);
  // Any non-zero number sets the flag, unlike the text comparison in the other converter.
  out->flag = record.number2 != 0;
  // Turns an escaped "&amp;" back into "&" by removing its tail: "a=1&amp;b=2" becomes "a=1&b=2".
  out->fieldC = CStrOperation::ReplaceW(Local(record.text2), L"amp;", L"");
  out->fieldD = Local(record.text3);
  out->fieldE = Utf8(record.text4);
  out->fieldF = Utf8(record.text5);
  // number3 fills fieldG, so the texts after it continue with text6 in fieldH.
  out->fieldG = CStrOperation::IntToWString(record.number3);
  out->fieldH = Local(record.text6);
  out->fieldI = Utf8(record.text7);
  out->fieldJ = Local(record.text8);
  out->fieldK = Local(record.text9);
  return true;
}

GetRecommendSoftsAndActivity::GetRecommendSoftsAndActivity(VxNetResponse::IHttpInterface* http,
                                                           const RecommendSoftsParams& p)
    : Request(http, WebHostKind::Main, kRecommendSoftsAndActivityPath,
              ServiceRoad::Method::FormPost,
              ServiceRoad::ParamText(*http)
                  .Add("platform", p.platform)
                  .Add("fw", p.fw)
                  .Add("imei", p.imei)
                  .Add("ids", p.ids)
                  .text()) {}

GetRecommendSoftsAndActivity_NoJaibreak::GetRecommendSoftsAndActivity_NoJaibreak(
    VxNetResponse::IHttpInterface* http, const RecommendSoftsNoJaibreakParams& p)
    : Request(http, WebHostKind::Store, L"/controller.ashx?act=GetRecommendSoftsAndActivityForPC5",
              ServiceRoad::Method::FormPost,
              ServiceRoad::ParamText(*http)
                  .Add("platform", p.platform)
                  .Add("fw", p.fw)
                  .Add("imei", p.imei)
                  .Add("ver", p.ver)
                  .Add("ids", p.ids)
                  .text()) {}
