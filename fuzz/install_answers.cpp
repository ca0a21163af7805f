// The readers of the install services over arbitrary bytes: the download
// address and update-note answers, the batch list, the redirect rebuild and
// page scrapers, the music decoder's service answer, and the channel
// download answer as received and with its total length patched. None throws, none reads outside its input, and each
// keeps the shape its header promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "install/GetAppDownloadInfoThread.h"
#include "install/GetAppUpdateContextThread.h"
#include "install/GetBatchDownloadContextThread.h"
#include "install/GetChannelDownload.h"
#include "install/GetMusicDecThread.h"
#include "install/LoadSkipUrlThread.h"
#include "web/CNetStreamExport.h"

namespace {

using ostrel_fuzz::Require;
using VxNetResponse::CNetStreamExport;

void RunChannel(const char* bytes, size_t size) {
  CNetStreamExport r;
  if (!r.Load(bytes, size)) return;
  std::vector<ChannelDownloadItem> items(2);  // replaced, never appended to
  const bool ok = ParseChannelDownloadItems(r, items);
  Require(ok ? items.size() == 1 : items.empty());
  Require(r.Position() >= 0 && r.Position() <= r.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const AppDownloadInfo info = ReadAppDownloadInfo(bytes);
  if (bytes.find("<html>") != std::string::npos) Require(!info.success);
  if (!info.success) Require(info.downloadUrl.empty() && info.identifier.empty() && info.md5.empty());
  const std::string href = FirstHref(bytes, "fallback");
  Require(href == "fallback" || bytes.find("href=\"" + href + "\"") != std::string::npos);
  IsPackageAddress(bytes);

  // An address comes only out of a JSON object, and never grows.
  const std::string musicDecUrl = ReadMusicDecFileUrl(bytes);
  if (!musicDecUrl.empty()) Require(bytes.find('{') != std::string::npos);
  Require(musicDecUrl.size() <= size);

  std::wstring notes;
  int32_t percentage = 0;
  ReadAppUpdateContext(bytes, notes, percentage);
  Require(notes.find(L'\n') == std::wstring::npos);

  if (const auto links = ParseBatchDownloadList(bytes)) Require(links->size() <= size);

  const std::wstring link = CCodeOperation::UTF_8ToUnicode(bytes);
  if (link.find(L"f_name") == std::wstring::npos) Require(RebuildSkipUrl(link) == link);
  const std::string target = ScrapeSkipTarget(bytes);
  Require(target.size() <= size);
  Require(DecodeHtmlEntities(bytes).size() <= size);

  ostrel_fuzz::AsReceivedAndPatched(data, size, RunChannel);
  return 0;
}
