#include "install/GetChannelDownload.h"

#include <utility>

using VxNetResponse::CNetStreamExport;

bool ParseChannelDownloadItems(CNetStreamExport& s, std::vector<ChannelDownloadItem>& out) {
  out.clear();
  if (s.ReadInt() <= 0) return false;
  if (!s.BeginStruct()) return false;
  ChannelDownloadItem item;
  // The reads follow the wire order; swapping two of them would misread the fields after them.
  item.text1 = s.ReadPrefixedString();
  item.text2 = s.ReadPrefixedString();
  // Going through unsigned types drops the high half without a range check: 4294967301 (2^32 + 5)
  // becomes 5.
  item.value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s.ReadInt64())));
  item.text3 = s.ReadPrefixedString();
  item.text4 = s.ReadPrefixedString();
  s.EndStruct();
  out.push_back(std::move(item));
  return true;
}

GetChannelDownload::GetChannelDownload(VxNetResponse::IHttpInterface* transport,
                                       const GetChannelDownloadParams& query, bool protocolVariant)
    : Request(transport, protocolVariant ? WebHostKind::Main : WebHostKind::Store,
              protocolVariant ? L"/protocol/getchannelDownload"
                              : L"/controller.ashx?act=getchannelDownload",
              ServiceRoad::Method::Get,
              ServiceRoad::ParamText(*transport)
                  .Add("platform", query.platform)
                  .Add("fw", query.fw)
                  .Add("identifier", query.identifier)
                  .Add("proj", query.proj)
                  .text()) {}
