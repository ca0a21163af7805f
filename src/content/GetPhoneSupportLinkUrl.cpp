#include "content/GetPhoneSupportLinkUrl.h"

#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

bool ParseSupportLinkGroups(CNetStreamExport& s, SupportLinkGroups& out) {
  out.clear();
  // The group count opens the answer as a status does.
  if (!OpenAnswer(s)) return true;
  // One list is read whatever the group count says: with a count of 3, the second and third groups
  // stay unread.
  out.push_back(s.ReadList<SupportLinkItem>([](CNetStreamExport& i) {
    SupportLinkItem item;
    item.text1 = i.ReadPrefixedString();
    item.text2 = i.ReadPrefixedString();
    item.text3 = i.ReadPrefixedString();
    return item;
  }));
  s.EndStruct();
  return true;
}

GetPhoneSupportLinkUrl::GetPhoneSupportLinkUrl(VxNetResponse::IHttpInterface* http,
                                               const SupportLinkQuery& query)
    : Request(http, WebHostKind::Main, L"/protocol/GetPhoneSupportLinkUrl",
              ServiceRoad::Method::Get, SoftQueryText(*http, query, false)) {}
