/*
 * Decides whether a device needs a guide, fetches the code and address of the tutorial and posts
 * the result. CGetGuideInfoThread puts its request through DecideGuide, which picks a name from
 * the tutorial table, and fills that name into the address template; the iOS install worker needs
 * only the firmware's major version. Both read the reply with ParseTutorialAnswer and finish in
 * PostAnswer. The posting stands after the guarded part, so a failed request is still answered
 * with whatever had been read.
 */
#include "content/GuideInfoThreads.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CVersion.h"
#include "content/ContentAnswers.h"
#include "content/GuideMsg.h"
#include "content/TutorialUrls.h"
#include "core/WorkerGuard.h"
#include "framework/Singleton.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"
#include "web/WebHosts.h"

namespace {

// The two platforms DecideGuide tells apart; any other number, such as 2, gets a guide without a
// tutorial name.
constexpr int kPlatformIos = 1;
constexpr int kPlatformAndroid = 0;

// Positions count from 0 along the rows of the table: Name(4) is "K2tutorial_ios3" and Name(7) is
// "K2tutorial_tag4". The index has to stay within 0 to 9.
const char* Name(size_t index) { return TutorialNames()[index]; }

template <class Answer>
void PostAnswer(int taskId, const TutorialAnswer& read, bool needsGuide) {
  Answer answer;
  answer.taskId = taskId;
  answer.code = read.code;
  answer.url = read.url;
  answer.needsGuide = needsGuide;
  answer.PostTo(Singleton::_hWnd.load());
}

}  // namespace

// DecideGuide picks names by position, so a name inserted anywhere but at the end would shift its
// choices. The table is built on the first call, and the language makes that step thread-safe.
const TutorialNameTable& TutorialNames() {
  static const TutorialNameTable names = {
      "K2tutorial_ios2u", "K2tutorial_ios2", "K2tutorial_ios1u", "K2tutorial_ios1",
      "K2tutorial_ios3",  "K2tutorial_tag1", "K2tutorial_tag3", "K2tutorial_tag4",
      "K2tutorial_tag7",  "K2tutorial_tag8"};
  return names;
}

// Whatever the answer lacks keeps the value `out` came with, and an empty answer changes nothing.
// A code that is present but has no value is stored as 0.
void ParseTutorialAnswer(const std::string& answer, TutorialAnswer& out) {
  if (answer.empty()) return;
  const TutorialReply reply = ReadTutorialReply(answer);
  if (reply.hasCode) out.code = reply.code ? SaturateToInt(*reply.code) : 0;
  if (reply.url) out.url = *reply.url;
}

// The early returns hand back the untouched decision, which the caller takes as no guide and no
// request. This happens for an empty device id, for iOS from 7.0 on and for Android makers not
// listed below.
GuideDecision DecideGuide(const std::wstring& deviceId, int platform, int guideType,
                          const std::wstring& manufacturer, const std::wstring& fwVersion,
                          bool guideFlag) {
  GuideDecision d;
  if (deviceId.empty()) return d;
  if (platform == kPlatformIos) {
    // As versions: 10.2 is newer than 7.0.
    if (CVersion(fwVersion).CompareTo(CVersion(std::string("7.0"))) >= 0) return d;
    d.needsGuide = true;
    // Version "6.1.3" with type 1 gives "K2tutorial_ios1". A type outside 0 to 2 still needs a
    // guide but gets no name.
    switch (guideType) {
      case 0: d.tutorialName = Name(1); break;
      case 1: d.tutorialName = Name(3); break;
      case 2: d.tutorialName = Name(4); break;
      default: break;
    }
    return d;
  }
  if (platform == kPlatformAndroid) {
    // Maker names have to match exactly, case included. In the second branch a set flag gives
    // Name(6), "K2tutorial_tag3", and a clear one Name(8), "K2tutorial_tag7".
    if (manufacturer == L"HTC") {
      d.needsGuide = true;
      d.tutorialName = guideFlag ? Name(7) : Name(9);
    } else if (manufacturer == L"Xiaomi") {
      d.needsGuide = true;
      d.tutorialName = guideFlag ? Name(6) : Name(8);
    }
    return d;
  }
  d.needsGuide = true;
  return d;
}

CGetGuideInfoThread::CGetGuideInfoThread(const std::string& name, int taskId,
                                         const std::wstring& deviceId, int guideType,
                                         int platform, const std::wstring& manufacturer,
                                         const std::wstring& fwVersion, bool guideFlag)
    : BaseThread(name),
      guideType_(guideType),
      platform_(platform),
      manufacturer_(manufacturer),
      fwVersion_(fwVersion),
      guideFlag_(guideFlag) {
  this->deviceId = deviceId;
  this->taskId = taskId;
}

int CGetGuideInfoThread::Action() {
  TutorialAnswer read;
  // Starts as true, so if the decision itself throws, the answer still says that a guide is
  // needed.
  bool needsGuide = true;
  WorkerGuard::Run(
      "CGetGuideInfoThread",
      [&] {
        const GuideDecision d =
            DecideGuide(deviceId, platform_, guideType_, manufacturer_, fwVersion_, guideFlag_);
        // Copied out before the request, so the posted flag keeps the decision even when the fetch
        // fails.
        needsGuide = d.needsGuide;
        if (!d.needsGuide) return 0;
        const std::wstring url = TutorialUrlTemplate::Get().Fill(
            CCodeOperation::StringToWstring(d.tutorialName), manufacturer_, fwVersion_);
        ParseTutorialAnswer(
            CNetOperation::Get(NetInfoHeler::GetInstance()->AddURLcuidParam(
                                   CCodeOperation::WstringToString(url), deviceId),
                               true),
            read);
        return 0;
      },
      [] {});
  PostAnswer<ResponseGuidInfo>(taskId, read, needsGuide);
  return 0;
}

// Takes the text before the first dot: "9.3.5" gives "9", and "12" stays "12" because a missing
// dot makes substr take the whole string. Both an empty text and ".1" fall back to "7".
std::wstring AllowInstallMajorVersion(const std::wstring& fwVersion) {
  if (fwVersion.empty()) return L"7";
  const std::wstring major = fwVersion.substr(0, fwVersion.find(L'.'));
  return major.empty() ? L"7" : major;
}

// Trimming turns a version of blanks alone into an empty one, which Action treats as missing. The
// host family is read here, so a later change of the configuration does not affect this worker.
CGetiOSNotAllowInstallGuidInfoThread::CGetiOSNotAllowInstallGuidInfoThread(
    const std::string& name, int taskId, const std::wstring& fwVersion)
    : BaseThread(name),
      fwVersion_(CStrOperation::trimLeftW(CStrOperation::trimRightW(fwVersion, L" "), L" ")),
      family_(ConfiguredHostFamily()) {
  this->taskId = taskId;
}

int CGetiOSNotAllowInstallGuidInfoThread::Action() {
  TutorialAnswer read;
  // Worked out before the guard because the posted answer needs it as well as the address.
  const std::wstring major = AllowInstallMajorVersion(fwVersion_);
  WorkerGuard::Run(
      "CGetiOSNotAllowInstallGuidInfoThread",
      [&] {
        // Without a version there is no request, and the answer goes out with its initial code and
        // address.
        if (fwVersion_.empty()) return 0;
        // Both families keep "/nav" on the main host; no "lan" key.
        const std::wstring url =
            FormatWebUrl(WebHostKind::Main, family_,
                         L"/nav/controller.ashx?action=gettutorial&brand=ios_allowapp"
                         L"&model=default&fwversion=%s&project=0",
                         {major});
        ParseTutorialAnswer(CNetOperation::Get(CCodeOperation::ws2s(url), true), read);
        return 0;
      },
      [] {});
  // Every major version except "7" gives true, so "6" and "9" both do. A missing version has
  // become "7" by now and gives false.
  PostAnswer<ResponseiOSAllowInstallMsg>(taskId, read, major != L"7");
  return 0;
}
