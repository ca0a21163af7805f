#include "install/GetSoftIdfInstallAndUnInstall.h"

#include "common/CNetOperation.h"
#include "framework/CConfig.h"
#include "road/OpenAnswer.h"
#include "web/WebHosts.h"

using VxNetResponse::CNetStreamExport;

namespace {

std::vector<PackageWireEntry> ReadEntries(CNetStreamExport& s) {
  return s.ReadList<PackageWireEntry>([](CNetStreamExport& e) {
    PackageWireEntry entry;
    entry.packageName = e.ReadPrefixedString();
    entry.label = e.ReadPrefixedString();
    entry.flag1 = e.ReadByte() == 1;
    entry.flag2 = e.ReadByte() == 1;
    return entry;
  });
}

std::string PackageQueryText(VxNetResponse::IHttpInterface& http, const PackageQueryParams& p) {
  const std::string channelId = CConfig::GetInstance()->channelId;
  return ServiceRoad::ParamText(http)
             .Add("version", p.version)
             .Add("platform", p.platform)
             .Add("fw", p.fw)
             .Add("isipad", p.isipad)
             .Add("isjailbreak", p.isjailbreak)
             .text() +
         "&channelid=" + CNetOperation::URLEncode(channelId);
}

// The two families keep the service under different paths.
const wchar_t* PackagePath(WebHostFamily family) {
  return family == WebHostFamily::B ? L"/protocol/GetPCSoftIdfInstallAndUnInstall"
                                    : L"/protocol/GetSoftIdfInstallAndUnInstall";
}

}  // namespace

bool ParsePackageAnswer(CNetStreamExport& s, std::vector<PackageAnswerItem>& out) {
  // Only the first item is read, whatever the status number says.
  if (!OpenAnswer(s)) return false;
  PackageAnswerItem item;
  item.number = s.ReadInt();
  item.listA = ReadEntries(s);
  item.listB = ReadEntries(s);
  s.EndStruct();
  out.push_back(std::move(item));
  return true;
}

GetSoftIdfInstallAndUnInstall::GetSoftIdfInstallAndUnInstall(VxNetResponse::IHttpInterface* http,
                                                             const PackageQueryParams& p)
    : GetSoftIdfInstallAndUnInstall(http, p, ConfiguredHostFamily()) {}

GetSoftIdfInstallAndUnInstall::GetSoftIdfInstallAndUnInstall(VxNetResponse::IHttpInterface* http,
                                                             const PackageQueryParams& p,
                                                             WebHostFamily family)
    : Request(http, WebHostKind::Main, family, PackagePath(family), ServiceRoad::Method::Get,
              PackageQueryText(*http, p)) {}

bool ParseBuiltInSoftList(CNetStreamExport& s, std::vector<BuiltInSoftRecord>& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  out = s.ReadList<BuiltInSoftRecord>([](CNetStreamExport& r) {
    BuiltInSoftRecord rec;
    rec.number1 = r.ReadInt();
    rec.identifier = r.ReadPrefixedString();
    rec.label = r.ReadPrefixedString();
    rec.number2 = r.ReadInt();
    rec.number3 = r.ReadInt();
    rec.number4 = r.ReadInt64();
    rec.number5 = r.ReadInt();
    rec.number6 = r.ReadInt();
    rec.number7 = r.ReadInt();
    rec.text = r.ReadPrefixedString();
    return rec;
  });
  s.EndStruct();
  return true;
}

GetBuiltInSoftList::GetBuiltInSoftList(VxNetResponse::IHttpInterface* http,
                                       const BuiltInQueryParams& p)
    : Request(http, WebHostKind::Main, L"/protocol/getbuiltinsoftlist",
              ServiceRoad::Method::FormPost,
              ServiceRoad::ParamText(*http)
                  .Add("platform", p.platform)
                  .Add("fw", p.fw)
                  .Add("identifiers", p.identifiers)
                  .text()) {}
