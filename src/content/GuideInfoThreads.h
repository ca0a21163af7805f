// Guide tutorials: whether a connected phone needs a connection guide and
// which one (CGetGuideInfoThread), and the iOS install-permission guide
// (CGetiOSNotAllowInstallGuidInfoThread). Each posts exactly one answer.
#pragma once

#include <array>
#include <string>

#include "framework/BaseThread.h"
#include "web/WebHosts.h"

// The ten tutorial names in their fixed order.
using TutorialNameTable = std::array<const char*, 10>;
const TutorialNameTable& TutorialNames();

// One answer of the tutorial service: "Code" and "url".
struct TutorialAnswer {
  int code = -1;
  std::string url;
};

// Nothing for an empty answer; otherwise a "Code" member gives code (0 when
// it is not a number) and a string "url" gives url, as received.
void ParseTutorialAnswer(const std::string& answer, TutorialAnswer& out);

struct GuideDecision {
  bool needsGuide = false;
  std::string tutorialName;  // may be empty also when a guide is asked for
};

// iOS (platform 1) firmware below 7.0 as a version; Android (0) makers
// "Xiaomi" and "HTC" exactly; any other platform asks with no name. Never a
// guide without a device id.
GuideDecision DecideGuide(const std::wstring& deviceId, int platform, int guideType,
                          const std::wstring& manufacturer, const std::wstring& fwVersion,
                          bool guideFlag);

class CGetGuideInfoThread : public BaseThread {
 public:
  CGetGuideInfoThread(const std::string& name, int taskId, const std::wstring& deviceId,
                      int guideType, int platform, const std::wstring& manufacturer,
                      const std::wstring& fwVersion, bool guideFlag);
  int Action() override;

 private:
  int guideType_;
  int platform_;
  std::wstring manufacturer_;
  std::wstring fwVersion_;
  bool guideFlag_;
};

// The major version the install-permission guide asks for: "7" for an empty
// firmware, else the text before the first "." unless that is empty.
std::wstring AllowInstallMajorVersion(const std::wstring& trimmedFwVersion);

class CGetiOSNotAllowInstallGuidInfoThread : public BaseThread {
 public:
  // The firmware is trimmed of blanks on both sides.
  CGetiOSNotAllowInstallGuidInfoThread(const std::string& name, int taskId,
                                       const std::wstring& fwVersion);
  int Action() override;

 private:
  std::wstring fwVersion_;
  WebHostFamily family_;  // of CConfig::language at construction
};
