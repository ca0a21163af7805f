// The web application sources of the search: the search source, the
// suggestion source (with the download template its answer carries) and the
// recommendation source. Each builds its request URL and the detail and
// download address of every item it reads.
//
// The main-host forms apply when mainHostVariant is true or platform is 0
// (Android); iOS with mainHostVariant false takes the store-host forms.
// Addresses are built by the one address formatter: the path template is
// filled, the host put in front, the keys appended, nothing cut.
//
// A source is made, used and destroyed by one worker thread: construct, set
// mainHostVariant (and imei), GetData once, destroy. What every item of one
// answer shares (the device's query tail, the client version) is built once
// per source, so once per fetch.
//
// What one answer may cost is capped: at most "WebApp.MaxItemsPerAnswer"
// (default 1000) elements are read, the rest left with one log line; an
// expanded suggestion download address longer than
// "WebApp.MaxDownloadUrlChars" (default 8192) is left empty, with one log
// line per answer.
#pragma once

#include <optional>
#include <string>

#include "catalogue/GetWebSourceBase.h"
#include "catalogue/WebAppItem.h"

namespace VxK2Ostrel {

class CGetWebAppSource : public GetWebSourceBase<WebAppItem> {
 public:
  CGetWebAppSource(std::wstring keyword, std::wstring deviceId, bool isSoft, int platform,
                   bool isPad, std::wstring fw, int pageSize);
  ~CGetWebAppSource() = default;

  std::string BuildUrl() override;
  void ParseItem(int index, WebAppItem* item, cJSON* element) override;
  std::string GetListKey() override;

  std::wstring keyword;
  std::wstring deviceId;  // its common query tail goes into main-host item addresses
  bool isSoft;            // true: applications; false: games
  int platform;           // 0 Android; any other value iOS
  bool isPad;
  std::wstring fw;
  int pageSize;
  bool itemKind = false;  // copied into every item the full reader fills
  std::wstring imei;      // set by the owner when needed
  bool mainHostVariant = true;
  std::wstring language;  // CConfig::language at construction

 protected:
  bool UsesMainHost() const { return mainHostVariant || platform == 0; }
  int PlatformNumber() const { return platform == 0 ? 4 : 1; }
  // Built on first use and kept for this source's one fetch.
  const std::wstring& DeviceTail();
  const std::wstring& ClientVersion();

 private:
  std::optional<std::wstring> deviceTail_;
  std::optional<std::wstring> clientVersion_;
};

// Keyword suggestions; the answer's "result" object carries the download
// template of its items.
class CGetWebAppKeySource : public CGetWebAppSource {
 public:
  CGetWebAppKeySource(std::wstring keyword, std::wstring deviceId, bool isSoft, int platform,
                      bool isPad, std::wstring fw, int pageSize);
  ~CGetWebAppKeySource() = default;

  int GetData(ItemList& items) override;
  std::string BuildUrl() override;
  void ParseItem(int index, WebAppItem* item, cJSON* element) override;
  std::string GetListKey() override;

  // Reads one answer text as GetData does after its fetch.
  int ReadKeyAnswer(const std::string& answer, ItemList& items);

  std::wstring downloadTemplate;  // from the answer's "result"."downloadUrl"

 private:
  size_t maxUrlChars_ = 0;       // the address cap, read once per answer
  size_t oversizeAddresses_ = 0;  // addresses of this answer left empty
};

// The recommended applications a search falls back to.
class CGetWebAppCommendSource : public CGetWebAppSource {
 public:
  CGetWebAppCommendSource(std::wstring keyword, std::wstring deviceId, bool isSoft, int platform,
                          bool isPad, std::wstring fw, int pageSize);
  ~CGetWebAppCommendSource() = default;

  std::string BuildUrl() override;
};

// The client executable's file version as text ("sv", "ClientVer").
std::wstring ClientVersionText();

}  // namespace VxK2Ostrel
