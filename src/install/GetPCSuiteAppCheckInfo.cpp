#include "install/GetPCSuiteAppCheckInfo.h"

#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

namespace {

std::string ParamsText(VxNetResponse::IHttpInterface& http, const CopycatCheckParams& p) {
  return ServiceRoad::ParamText(http)
      .Add("platform", p.platform)
      .Add("fw", p.fw)
      .Add("ispad", p.ispad)
      .Add("data", p.data)
      .text();
}

}  // namespace

bool ParseCopycatCheckRecords(CNetStreamExport& s, CopycatRecordLists& out) {
  if (!OpenAnswer(s)) return false;
  out.push_back(s.ReadList<CopycatCheckRecord>([](CNetStreamExport& r) {
    CopycatCheckRecord rec;
    rec.value = r.ReadInt();
    rec.identifier = r.ReadPrefixedString();
    rec.markA = r.ReadByte() == 1;
    rec.markB = r.ReadByte() == 1;
    rec.markC = r.ReadByte() == 1;
    rec.info = r.ReadPrefixedString();
    rec.markD = r.ReadByte() == 1;
    rec.markE = r.ReadByte() == 1;
    return rec;
  }));
  s.EndStruct();
  return true;
}

GetPCSuiteAppCheckInfo::GetPCSuiteAppCheckInfo(VxNetResponse::IHttpInterface* http,
                                               const CopycatCheckParams& p)
    : Request(http, WebHostKind::Main, L"/protocol/GetPCSuiteAppCheckInfo",
              ServiceRoad::Method::FormPost, ParamsText(*http, p)) {}
