#include "content/GetPhoneSupportLinkUrl.h"

#include "web/WebHosts.h"

using VxNetResponse::CNetStreamExport;

bool ParseSupportLinkGroup(CNetStreamExport& s, std::vector<SupportLinkItem>& out) {
  out.clear();
  // The leading count plays the part of the status: nothing without a group.
  if (s.ReadInt() <= 0 || !s.BeginStruct()) return false;
  out = s.ReadList<SupportLinkItem>([](CNetStreamExport& i) {
    SupportLinkItem item;
    item.text1 = i.ReadPrefixedString();
    item.text2 = i.ReadPrefixedString();
    item.text3 = i.ReadPrefixedString();
    return item;
  });
  s.EndStruct();
  return true;
}

GetPhoneSupportLinkUrl::GetPhoneSupportLinkUrl(VxNetResponse::IHttpInterface* transport,
                                               const SupportLinkQuery& query)
    : BaseRequest(transport) {
  url = BuildWebUrlUtf8(WebHostKind::Main, L"/protocol/GetPhoneSupportLinkUrl");
  params = SoftQueryText(*transport, query, false);
}

bool GetPhoneSupportLinkUrl::Parse(CNetStreamExport* stream) {
  groups.clear();
  std::vector<SupportLinkItem> first;
  if (ParseSupportLinkGroup(*stream, first)) groups.push_back(std::move(first));
  return true;
}
