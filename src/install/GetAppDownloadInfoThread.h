// The download address of one application: asks the main host's
// "getsoftsxmlbyidentifier" service (XML answer); when the address it names
// is no package file, fetches that page and takes its first link. Posts one
// answer.
#pragma once

#include <string>

#include "framework/BaseThread.h"
#include "install/AppDownloadInfoMsg.h"

// What the service's answer says.
struct AppDownloadInfo {
  bool success = false;  // "Result"/"StatusCode" is "1" (any case)
  bool hasDownloadUrl = false;  // "DownloadUrl" with a child node
  std::string downloadUrl;
  std::string identifier;
  std::string md5;
};

// An answer holding "<html>", one that is no XML, or one without the code
// gives success false. Texts are taken only from elements with a child node.
AppDownloadInfo ReadAppDownloadInfo(const std::string& body);
// True for an address ending in ".ipa", ".apk" or ".qpk" exactly (case
// counts; a query after it does not count as its end).
bool IsPackageAddress(const std::string& url);
// The first href="..." value of a page, else `fallback`.
std::string FirstHref(const std::string& page, const std::string& fallback);

// The address with its fixed keys, "&lan=" and, when set, "&itunesId=".
std::wstring BuildAppDownloadInfoUrl(const RequestGetAppDownloadInfoMsg& request,
                                     const std::wstring& language);

class GetAppDownloadInfoThread : public BaseThread {
 public:
  GetAppDownloadInfoThread(const std::string& name, int taskId,
                           const RequestGetAppDownloadInfoMsg& request);
  int Action() override;

 private:
  // The first link of the page at `address`, or the address itself.
  std::string ExtractHrefUrl(const std::string& address);

  RequestGetAppDownloadInfoMsg request_;  // the worker's own copy
};
