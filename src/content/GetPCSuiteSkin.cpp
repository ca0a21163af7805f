#include "content/GetPCSuiteSkin.h"

#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

bool ParseSkinLists(CNetStreamExport& s, SkinLists& out) {
  out.clear();
  if (!OpenAnswer(s)) return false;
  // The outer vector keeps two cases apart: one empty list for an answer without skins, no list at
  // all for a failed one.
  out.push_back(s.ReadList<SkinItem>([](CNetStreamExport& r) {
    SkinItem skin;
    // The order of these pointers is the wire order; swapping two would put strings into the wrong
    // fields without any error.
    for (std::string* f : {&skin.field1, &skin.field2, &skin.field3, &skin.field4, &skin.field5,
                           &skin.field6, &skin.field7}) {
      *f = r.ReadPrefixedString();
    }
    return skin;
  }));
  s.EndStruct();
  return true;
}

namespace {

std::string SkinText(VxNetResponse::IHttpInterface& http, const std::string& version,
                     const std::string& pageIndex, const std::string& pageSize) {
  return ServiceRoad::ParamText(http)
      .Add("ver", version)
      .Add("pindex", pageIndex)
      .Add("psize", pageSize)
      .text();
}

}  // namespace

GetPCSuiteSkin::GetPCSuiteSkin(VxNetResponse::IHttpInterface* http, const std::string& version,
                               const std::string& pageIndex, const std::string& pageSize)
    : Request(http, WebHostKind::Main, L"/protocol/GetPCSuiteSkin", ServiceRoad::Method::Get,
              SkinText(*http, version, pageIndex, pageSize)) {}
