// Batch downloads: fetches the batch list, reads every link of it as a
// resource link and hands each to the host's download centre
// (RequestAddDownloadTaskMsg through the message center, answered in
// place), then posts one ResponseBatchDownloadMsg.
//
// Each worker downloads the list (capped by "Net.MaxBodyBytes") into a file
// of its own (BatchListWorkPath), reads its own bytes and only then puts
// them in place as "batchdownload.xml", so workers running at once, in this
// process or another sharing the folder, never read each other's list and a
// failed download leaves the previous list whole. The module downloads none of the
// resources itself; the centre does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/BaseThread.h"
#include "install/NetResourceHelper.h"

// The links of a batch list: the "url" text of each child element of the
// top-level "content" (a CDATA section reads as text); a child without
// "url", or a "url" with neither text nor child, is skipped. Nothing when
// the bytes are no XML; an empty list without "content".
std::optional<std::vector<std::string>> ParseBatchDownloadList(const std::string& bytes);

// A name in `folder` for one worker's own list file: the shared temporary
// name (process id and a counter), so no two workers of any process sharing
// the folder get the same one.
std::wstring BatchListWorkPath(const std::wstring& folder);

class GetBatchDownloadContextThread : public BaseThread {
 public:
  GetBatchDownloadContextThread(const std::string& name, int taskId, const std::wstring& deviceId,
                                const std::wstring& listUrl, const std::wstring& platformName,
                                const std::wstring& contextText, bool passFlag);
  int Action() override;

 private:
  // True when every link was handed over and none was refused; false when
  // the list could not be had or read.
  bool AddBatchDownloadTasks();
  // The list's links; nothing when it could not be downloaded (or is over
  // "Net.MaxBodyBytes") or does not load as XML.
  std::optional<std::vector<std::string>> FetchBatchDownloadList(const std::wstring& address);
  // False for a link that is no resource link or that the centre answers 1.
  bool AddBatchDownloadTask(NetResourceModule module, const std::wstring& link);

  std::wstring spareText_;  // stays empty
  std::wstring listUrl_;
  std::wstring platformName_;
  std::wstring contextText_;
  bool passFlag_;
  int32_t centerTaskId_ = 0;  // the centre's id of the last link it answered 1 for
};
