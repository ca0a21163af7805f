// The worker of the device pictures: identifies the phone, asks the picture
// service for the photo's address and screen rectangle, keeps the answer in a
// cache file, downloads the photo to the host's path (a second attempt after
// 500 ms) and posts one ResponseDevicePhoneImageMsg for every request.
#pragma once

#include <string>

#include "framework/BaseThread.h"

// Pictures of at most this many bytes are not taken as loaded.
constexpr long long kPhoneImageMinBytes = 5000;

// Fetches the picture at `url` into `path` when the body has exactly the
// length the server announces ("Content-Length", 0 when absent). False for a
// failed fetch, a length that differs, or a failed write. A worker given
// ends the transfer on its stop request.
bool DownloadPhoneImageFile(const std::string& url, const std::wstring& path,
                            BaseThread* worker = nullptr);

// The answer cache of a picture: phoneImageDir + "PhoneImageXML\" + name + ".xml".
std::wstring PhoneImageXmlCachePath(const std::wstring& name);
// The cache name of a picture path: its name without extension, right-trimmed
// of the characters of ".png".
std::wstring PhoneImageCacheName(const std::wstring& imagePath);
// True when the cache holds this answer (letters compared without case).
bool PhoneImageXmlCacheHolds(const std::string& answerText, const std::wstring& name);
// Writes the answer into the cache: true when written (new or changed),
// false when it already held the same text (or could not be written).
bool UpdatePhoneImageXmlCache(const std::string& answerText, const std::wstring& name);

void WritePhoneImageLog(const std::wstring& text);

class LoadDevicePhoneImageThread : public BaseThread {
 public:
  LoadDevicePhoneImageThread(const std::string& name, int taskId, const std::wstring& deviceId,
                             const std::wstring& callerText, const std::wstring& imagePath);

  int Action() override;

  // The worker's step: true when the picture is taken as good.
  bool DownPhoneImage();

  std::wstring callerText;
  std::wstring imagePath;
  int screenStartX = 0;
  int screenStartY = 0;
  int screenWidth = 0;
  int screenHeight = 0;
};
