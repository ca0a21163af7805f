#include "install/GetChannelDownload.h"

#include "web/WebHosts.h"

using VxNetResponse::CNetStreamExport;

bool ParseChannelDownloadItems(CNetStreamExport& s, std::vector<ChannelDownloadItem>& out) {
  out.clear();
  if (s.ReadInt() <= 0) return false;
  if (!s.BeginStruct()) return false;
  ChannelDownloadItem item;
  item.text1 = s.ReadPrefixedString();
  item.text2 = s.ReadPrefixedString();
  item.value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s.ReadInt64())));
  item.text3 = s.ReadPrefixedString();
  item.text4 = s.ReadPrefixedString();
  s.EndStruct();
  out.push_back(std::move(item));
  return true;
}

GetChannelDownload::GetChannelDownload(VxNetResponse::IHttpInterface* transport,
                                       const GetChannelDownloadParams& query, bool protocolVariant)
    : BaseRequest(transport) {
  url = protocolVariant
            ? BuildWebUrlUtf8(WebHostKind::Main, L"/protocol/getchannelDownload")
            : BuildWebUrlUtf8(WebHostKind::Store, L"/controller.ashx?act=getchannelDownload");
  params = "&platform=" + transport->URLEncode(query.platform) +
           "&fw=" + transport->URLEncode(query.fw) +
           "&identifier=" + transport->URLEncode(query.identifier) +
           "&proj=" + transport->IntToString(query.proj);
}

bool GetChannelDownload::Parse(CNetStreamExport* stream) {
  return ParseChannelDownloadItems(*stream, result);
}
