// The binary-answer request of the channel download record, on the
// service road: main host "/protocol/getchannelDownload" or store host
// "/controller.ashx?act=getchannelDownload", GET, no "lan" key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "road/ServiceRoad.h"
#include "web/CNetStreamExport.h"
#include "web/IHttpInterface.h"

struct GetChannelDownloadParams {
  std::string platform;  // "iphone" or "android"
  std::string fw;
  std::string identifier;
  int proj = 0;
};

// Texts as received (UTF-8 on the wire).
struct ChannelDownloadItem {
  std::string text1;
  std::string text2;
  int32_t value = 0;  // the low 32 bits of the wire's int64
  std::string text3;
  std::string text4;
};

// Reads the count and, when it is positive, the first structure only. False
// and `out` empty when there is no record or it cannot be opened.
bool ParseChannelDownloadItems(VxNetResponse::CNetStreamExport& stream,
                               std::vector<ChannelDownloadItem>& out);

class GetChannelDownload
    : public ServiceRoad::Request<std::vector<ChannelDownloadItem>, ParseChannelDownloadItems> {
 public:
  // `protocolVariant` true: the main host; false: the store host.
  GetChannelDownload(VxNetResponse::IHttpInterface* transport,
                     const GetChannelDownloadParams& params, bool protocolVariant);
};
