// The network kinds of the module as one table, for whole-module runs (the
// mixed-load test and its benchmark): how a host sends one request of each
// kind for a simulated device, which sample service it reaches, and how its
// one final answer is found among the main window's records (by task id, or
// by the kind's own key where it has none) and told apart from the kind's
// failure answer. A kind is added by one row in Kinds().
//
// Header only: it names the module's messages, and the support library does
// not link the module.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/AppGradeMsg.h"
#include "catalogue/DailyAndGuessInfoMsg.h"
#include "catalogue/HotRecommendedMsg.h"
#include "catalogue/NeedInstallAppMsg.h"
#include "catalogue/PreInstallRecommendSoftMsg.h"
#include "catalogue/RankSoftsMsg.h"
#include "catalogue/RecommendSoftMsg.h"
#include "catalogue/RecommendSoftsMsg.h"
#include "catalogue/RiskFileMsg.h"
#include "catalogue/WebAppSearchMsg.h"
#include "common/CCodeOperation.h"
#include "content/BulletinMsg.h"
#include "content/ContactRecommendedMsg.h"
#include "content/DevicePhoneImageMsg.h"
#include "content/DistributorMacMsg.h"
#include "content/GuideMsg.h"
#include "content/ItunesMiniVerMsg.h"
#include "content/ModuleMenuMsg.h"
#include "content/PCSuiteSkinMsg.h"
#include "content/PcSuiteDataMsg.h"
#include "content/PhoneSupportMsg.h"
#include "content/QuestionMsg.h"
#include "content/SellInfoMsg.h"
#include "content/TutorialMsg.h"
#include "content/WebAdvertisementMsg.h"
#include "device/DeviceManager.h"
#include "framework/CConfig.h"
#include "framework/DeviceDataManager.h"
#include "framework/Singleton.h"
#include "install/AppDownloadInfoMsg.h"
#include "install/AppsyncMsg.h"
#include "install/BatchDownloadMsg.h"
#include "install/ChannelDownloadMsg.h"
#include "install/CopycateSoftMsg.h"
#include "install/DeviceAppUpdateMsg.h"
#include "install/LocalAppUpdateMsg.h"
#include "install/MusicDecMsg.h"
#include "install/QPKWhiteListMsg.h"
#include "install/SkipUrlMsg.h"
#include "support/DownloadCenterStub.h"
#include "support/RecordingHandler.h"
#include "support/RecordingWindow.h"
#include "support/RuntimeFolder.h"
#include "support/SampleServices.h"
#include "support/TempDir.h"

namespace ostrel_test {

struct SampleDevice {
  std::wstring id;
  bool ios = false;
  bool pad = false;
  bool jailbroken = false;  // what the host says of an iOS device
  const wchar_t* fw = L"";
};

inline const std::vector<SampleDevice>& SampleDevices() {
  static const std::vector<SampleDevice> devices = {
      {L"android-1", false, false, false, L"4.4.2"},
      {L"android-2", false, false, false, L"5.1"},
      {L"iphone-jailbroken", true, false, true, L"7.1.2"},
      {L"ipad", true, true, false, L"8.1"},
  };
  return devices;
}

inline void ConnectSampleDevice(const SampleDevice& d, const std::wstring& id) {
  VxK2Corvane::SimulatedDeviceProperties p;
  p.deviceId = id;
  p.deviceType = d.ios ? 1 : 0;
  p.firmwareVersion = d.fw;
  p.isPad = d.pad;
  p.imei = L"356938035643809";
  p.productType = d.pad ? L"iPad4,1" : L"iPhone6,1";
  p.deviceColor = L"white";
  p.enclosureColor = L"#gold";
  p.modelName = L"MI 4LTE";
  p.jailBreakedState = d.jailbroken ? 1 : 0;
  // Two applications installed normally, the ones the sample services know.
  for (int i = 0; i < 2; ++i) {
    VxK2Corvane::SimulatedAppProperties a;
    a.identifier = L"sample.app." + std::to_wstring(i);
    a.appText = L"sample application " + std::to_wstring(i);
    a.signInfo = L"sample signature";
    p.apps.push_back(a);
  }
  VxK2Corvane::DeviceManager::GetInstance()->RegisterSimulatedDevice(p);
}

inline void ConnectSampleDevices() {
  for (const SampleDevice& d : SampleDevices()) ConnectSampleDevice(d, d.id);
}

// A kind that runs one worker per device (a second request while it runs is
// dropped) gets a device of its own per request: "<sample id>#<serial>",
// like the sample device. Its serial is the key its answer carries.
inline std::wstring OwnDevice(const SampleDevice& d, int serial) {
  const std::wstring id = d.id + L"#" + std::to_wstring(serial);
  ConnectSampleDevice(d, id);
  return id;
}

inline int SerialOfDevice(const std::wstring& id) {
  const size_t at = id.rfind(L'#');
  return at == std::wstring::npos ? 0 : std::stoi(id.substr(at + 1));
}

// One request's final answer as found in the window.
struct Finished {
  int key = 0;
  bool failed = false;  // the kind's failure answer
};

// How a kind's answers are matched with its requests.
enum class Match {
  Key,    // each answer carries the request's key
  Count,  // answers carry no key: the numbers of normal and failure answers are checked
  None,   // the kind never answers the window (it only stores what it fetched)
};

struct KindRow {
  const char* name;
  // Sends one request; serial is unique per run (a key for kinds without a
  // task id), base the sample server's "http://127.0.0.1:PORT" for kinds
  // the host gives an address. Returns the key its answer carries.
  int (*send)(const SampleDevice& device, int serial, const std::string& base);
  // The sample service the request reaches.
  const char* (*service)(const SampleDevice& device);
  // Every final answer of this kind among records.
  std::vector<Finished> (*finished)(const std::vector<WindowRecord>& records);
  // The kind's failure answer is no answer at all.
  bool silentOnFailure = false;
  Match match = Match::Key;
  // A second service the request needs (a file it downloads after the
  // answer), whose misbehaving also gives the failure answer; null: none.
  const char* second = nullptr;
  // The kind takes any whole body, whatever its status: a 500 page or
  // garbage gives an answer of that body (told apart as a failure by
  // finished), and only a body cut short or stalled gives silence.
  bool takesAnyBody = false;
  // A fault whose answer the kind takes as a normal one (a download keeps
  // any bytes: garbage is a picture to it); None: none.
  Misbehaviour passes = Misbehaviour::None;
  // Set for a kind whose final answer is told from several of its messages:
  // the records it keeps (until the run ends) are those this accepts.
  bool (*keeps)(const IMessage& message) = nullptr;
};

// Whether a request should find an answer, given its service's fault: not
// when its kind never answers or answers that failure with silence.
inline bool Answered(const KindRow& row, Misbehaviour fault) {
  if (row.match == Match::None) return false;
  if (fault == Misbehaviour::None || !row.silentOnFailure) return true;
  return row.takesAnyBody && (fault == Misbehaviour::Garbage || fault == Misbehaviour::ServerError);
}

namespace kinds {

template <typename Msg>
bool Is(const IMessage& m) {
  return dynamic_cast<const Msg*>(&m) != nullptr;
}

template <typename Msg, typename Key, typename Failed>
std::vector<Finished> Answers(const std::vector<WindowRecord>& records, Key key, Failed failed,
                              UINT only = 0) {
  std::vector<Finished> out;
  for (const WindowRecord& r : records) {
    if (only != 0 && r.msg != only) continue;
    if (auto* m = dynamic_cast<const Msg*>(r.message.get())) out.push_back({key(*m), failed(*m)});
  }
  return out;
}

inline int Rankings(const SampleDevice& d, int, const std::string&) {
  RequestGetRankSoftsInfoMsg r;
  r.deviceId = d.id;
  r.jailbroken = d.jailbroken;
  r.GetData();
  return r.taskId;
}

inline int EditorPicks(const SampleDevice& d, int, const std::string&) {
  RequestEditerRecommendInfoMsg r;
  r.deviceId = d.id;
  r.jailbroken = d.jailbroken;
  r.GetData();
  return r.taskId;
}

inline int HotRecommended(const SampleDevice& d, int, const std::string&) {
  RequestHotRecommendedMsg r;
  r.deviceId = d.id;
  r.platform = d.ios ? 1 : 512;
  r.fw = d.fw;
  r.isipad = d.pad;
  r.resolution = L"720*1280";
  r.type = 2;
  r.jailbroken = d.jailbroken;
  r.GetData();
  return r.taskId;
}

// A search replaces a running one of the same keyword and kind, so each
// request searches its own keyword.
inline int WebAppSearch(const SampleDevice& d, int serial, const std::string&) {
  RequestWebAppSearchMsg r;
  r.keyword = L"atlas " + std::to_wstring(serial);
  r.deviceId = d.id;
  r.platform = d.ios ? 1 : 0;
  r.kindText = L"Soft";
  r.fw = d.fw;
  r.imei = L"356938035643809";
  r.isPad = d.pad;
  r.pageSize = 5;
  r.mainHostVariant = !d.ios;
  r.GetData();
  return r.taskId;
}

// The check's own key is the host's (LocalAppMsgBase::taskId).
inline int UpdateCheck(const SampleDevice& d, int serial, const std::string&) {
  Requeset_AppUpdateInfoMsg r;
  r.deviceId = d.id;
  r.LocalAppMsgBase::taskId = 100000 + serial;
  for (int i = 0; i < 3; ++i) {
    LocalAppItemInfo l;
    l.slot1Number = 3;
    l.app.identifier = L"sample.app." + std::to_wstring(i);
    l.app.version = L"1.0";
    l.app.versionCode = 1;
    r.mode0Apps.push_back(l);
  }
  r.GetData();
  return r.LocalAppMsgBase::taskId;
}

// Each picture its own file below the host's picture folder.
inline int DevicePicture(const SampleDevice& d, int serial, const std::string&) {
  RequestDevicePhoneImageMsg r;
  r.deviceId = d.id;
  r.callerText = L"whole";
  r.imagePath =
      CConfig::GetInstance()->phoneImageDir.Get() + L"picture-" + std::to_wstring(serial) + L".png";
  r.GetData();
  return r.imageTaskId;
}

inline int RecommendSofts(const SampleDevice& d, int, const std::string&) {
  RequestRecommendSoftsMsg r;
  r.deviceId = d.id;
  r.platform = d.ios ? 1 : 0;
  r.fw = d.fw;
  r.imei = L"356938035643809";
  r.jailbroken = !d.ios || d.jailbroken;
  r.ids = L"sample.app.0";
  r.ver = L"3.2.1.0";
  r.GetData();
  return r.answerTaskId;
}

// A grade has no task id: its subject, which also names its worker, is the
// key ("grade <serial>").
inline int AppGrade(const SampleDevice&, int serial, const std::string& base) {
  RequestAppGradeMsg r;
  r.subject = L"grade " + std::to_wstring(serial);
  r.tagText1 = L"one";
  r.tagText2 = L"two";
  r.gradeUrl = CCodeOperation::UTF_8ToUnicode(base + "/grade?app=" + std::to_string(serial));
  r.GetData();
  return serial;
}

inline int DailyAndGuess(const SampleDevice& d, int, const std::string&) {
  RequestDailyAndGuessInfoMsg r;
  r.deviceId = d.id;
  r.jailbroken = d.jailbroken;
  r.GetData();
  return r.taskId;
}

inline int NeedInstallApp(const SampleDevice& d, int, const std::string&) {
  RequestNeedInstallAppMsg r;
  r.deviceId = d.id;
  r.ids = {L"sample.app.0", L"sample.app.1"};
  r.actNames = {L"old"};
  r.IsOldUser = true;
  r.GetData();
  return r.answerTaskId;
}

// The menus go to family B for "zh", A otherwise.
inline int ModuleMenu(const SampleDevice& d, int, const std::string&) {
  RequestMoudleMenuDataMsg r;
  r.version = L"1.2";
  r.language = d.ios ? L"zh" : L"en";
  r.GetData();
  return r.answerTaskId;
}

inline int TopMenu(const SampleDevice&, int, const std::string&) {
  RequestMoudleTopMenuDataMsg r;
  r.version = L"7";
  r.GetData();
  return r.answerTaskId;
}

inline int Skins(const SampleDevice&, int serial, const std::string&) {
  RequestGetPCSuiteSkin r;
  r.version = "5.0";
  r.pageIndex = std::to_string(serial % 3 + 1);
  r.pageSize = "20";
  r.GetData();
  return serial;
}

inline int CleanUp(const SampleDevice& d, int serial, const std::string&) {
  RequestOneKeyCleanRecommendMsg r;
  r.deviceId = OwnDevice(d, serial);
  r.Send();
  return serial;
}

inline int DistributorMac(const SampleDevice&, int serial, const std::string&) {
  RequestDistributorMacMsg r;
  r.Send();
  return serial;
}

// The host names both addresses of the toolbox list.
inline int ToolboxList(const SampleDevice&, int serial, const std::string& base) {
  RequestPcSuiteDataMsg r;
  r.dataUrl = CCodeOperation::UTF_8ToUnicode(base + "/tools/data");
  r.versionUrl = CCodeOperation::UTF_8ToUnicode(base + "/tools/version");
  r.Send();
  return serial;
}

// A skin answer is one message per skin and an end, none carrying a key: an
// end after kSampleSkins skins ends a normal answer, an end alone a failure.
inline std::vector<Finished> SkinAnswers(const std::vector<WindowRecord>& records) {
  size_t skins = 0, ends = 0;
  for (const WindowRecord& r : records)
    if (auto* m = dynamic_cast<const ResponseGetPCSuiteSkin*>(r.message.get()))
      ++(m->isEnd ? ends : skins);
  const size_t normal = std::min(ends, skins / kSampleSkins);
  std::vector<Finished> out(ends);
  for (size_t i = normal; i < ends; ++i) out[i].failed = true;
  return out;
}

inline int SupportLinks(const SampleDevice& d, int, const std::string&) {
  RequestPhoneSupportLinkUrlInfoMsg r;
  r.deviceId = d.id;
  r.GetData();
  return r.taskId;
}

// The caller's text carries the serial back; each picture its own file.
inline int SupportPicture(const SampleDevice&, int serial, const std::string& base) {
  RequestLoadPhoneSupportImageMsg r;
  r.callerText = std::to_wstring(serial);
  r.url = CCodeOperation::UTF_8ToUnicode(base + "/support/picture.png");
  r.imagePath = CConfig::GetInstance()->cacheDir.Get() + L"support-" + std::to_wstring(serial) + L".png";
  r.GetData();
  return serial;
}

inline int WebImage(const SampleDevice&, int serial, const std::string& base) {
  RequestLoadWebImageMsg r;
  r.url = CCodeOperation::UTF_8ToUnicode(base + "/web/image.png?n=" + std::to_string(serial));
  r.imagePath = CConfig::GetInstance()->cacheDir.Get() + L"web-" + std::to_wstring(serial) + L".png";
  r.Send();
  return serial;
}

inline int SerialAfter(const std::wstring& text, wchar_t mark) {
  const size_t at = text.rfind(mark);
  return at == std::wstring::npos ? 0 : std::stoi(text.substr(at + 1));
}

inline int PreInstall(const SampleDevice& d, int, const std::string&) {
  RequestPreInstallRecommendSoftMsg r;
  r.deviceId = d.id;
  r.GetData();
  return r.answerTaskId;
}

// The answer carries the whole version text; the service gets it cut at
// its last dot.
inline int QuestionHover(const SampleDevice&, int serial, const std::string&) {
  RequestIsShowQuestionHoverMsg r;
  r.clientVersion = L"5.2." + std::to_wstring(serial);
  r.Send();
  return serial;
}

// With its resource given it posts the vote at once; it never answers.
inline int QuestionResult(const SampleDevice&, int serial, const std::string&) {
  RequestQuestionResultMsg r;
  r.resourceType = L"app";
  r.resourceId = std::to_wstring(serial);
  r.surveyId = L"s1";
  r.liked = serial % 2 == 0;
  r.content = L"sample vote";
  r.Send();
  return serial;
}

// Each request its own folder; the device id only comes back.
inline int Bulletin(const SampleDevice& d, int serial, const std::string&) {
  RequestBulletinInfoMsg r;
  r.deviceId = d.id + L"#" + std::to_wstring(serial);
  r.phoneOS = d.ios ? EnumPhoneOS_iOS : EnumPhoneOS_Android;
  r.heldVersion = 3;
  r.folder = CConfig::GetInstance()->cacheDir.Get() + L"bulletins-" + std::to_wstring(serial) + L"/";
  r.listFileName = L"list.json";
  r.iconFileName = L"icon.png";
  r.backgroundFileName = L"back.png";
  r.buttonFileName = L"button.png";
  r.Send();
  return serial;
}

inline int ContactRecommended(const SampleDevice& d, int, const std::string&) {
  RequestContactRecommendedMsg r;
  r.deviceId = d.id;
  r.GetData();
  return r.taskId;
}

// An Android maker's guide: iOS guides above firmware 7 ask nothing.
inline int Guide(const SampleDevice& d, int, const std::string&) {
  RequestGuidInfo r;
  r.deviceId = d.id;
  r.platform = 0;
  r.manufacturer = L"Xiaomi";
  r.fwVersion = L"4.4";
  r.guideFlag = true;
  r.GetData();
  return r.taskId;
}

inline int AllowInstallGuide(const SampleDevice&, int, const std::string&) {
  ReuqestiOSAllowInstallMsg r;
  r.fwVersion = L"8.0";
  r.GetData();
  return r.taskId;
}

// The tutorials return their number: the serial.
inline int ConnectTutorial(const SampleDevice&, int serial, const std::string&) {
  RequestConnectModelTutorialMsg r;
  r.brand = L"HTC";
  r.model = L"One";
  r.fwVersion = L"4.4";
  r.number = serial;
  r.callerText = L"whole";
  r.Send();
  return serial;
}

inline int UsbTutorial(const SampleDevice&, int serial, const std::string&) {
  RequestUSBTutorialMsg r;
  r.brand = L"HTC";
  r.model = L"One";
  r.fwVersion = L"4.4";
  r.number = serial;
  r.callerText = L"whole";
  r.language = L"en";
  r.Send();
  return serial;
}

inline int DebugTutorial(const SampleDevice&, int serial, const std::string&) {
  RequestGetDebugURL r;
  r.debugFlag = serial % 2 == 0;
  r.Send();
  return serial;
}

// Answers only when the desktop's iTunes is older than the minimum; the
// sample desktop has none, so it asks the service and never answers.
inline int ItunesMinimum(const SampleDevice& d, int serial, const std::string&) {
  ResponseDeviceBaseInfoMsg r;
  r.deviceId = d.id + L"#" + std::to_wstring(serial);
  r.checkSelector = 1;
  r.fwVersion = L"8.0";
  r.Send();
  return serial;
}

// One worker at a time (a request while it runs is dropped); it stores the
// web page package it fetched and never answers.
inline int WebAdvertisement(const SampleDevice&, int serial, const std::string&) {
  RequestWebAdvertisementMsg r;
  r.Send();
  return serial;
}

// The host names the link to resolve.
inline int SkipLink(const SampleDevice& d, int serial, const std::string& base) {
  RequestSkipUrlMsg r;
  r.deviceId = d.id;
  r.phoneOS = d.ios ? EnumPhoneOS_iOS : EnumPhoneOS_Android;
  r.contextText = L"whole";
  r.contextValue = serial;
  r.skipUrl = CCodeOperation::UTF_8ToUnicode(base + "/go?id=" + std::to_string(serial));
  r.GetData();
  return r.requestTaskId;
}

inline int AppDownloadInfo(const SampleDevice& d, int, const std::string&) {
  RequestGetAppDownloadInfoMsg r;
  r.deviceId = d.id;
  r.supportIpa = d.ios ? 1 : 0;
  r.platform = d.ios ? L"iphone" : L"android";
  r.fwVersion = d.fw;
  r.identifier = L"sample.app.0";
  r.jailbreak = d.jailbroken ? 1 : 0;
  r.isPadText = d.pad ? L"1" : L"0";
  r.GetData();
  return r.taskId;
}

inline int UpdateNotes(const SampleDevice& d, int serial, const std::string&) {
  RequestGetAppUpdateContextMsg r;
  r.deviceId = d.id;
  r.contextText = L"whole";
  r.appId = serial + 1;
  r.isK2ipa = d.ios ? 1 : 0;
  r.GetData();
  return r.requestTaskId;
}

// Without the host's device cache the look-up goes out as for Android.
inline int ChannelDownload(const SampleDevice& d, int serial, const std::string&) {
  RequestGetChannelDownloadMsg r;
  r.deviceId = d.id;
  r.identifier = L"sample.app.0";
  r.hostValue1 = serial;
  r.hostValue2 = 2;
  r.Send();
  return serial;
}

// The Android road: the host names the list's address. One worker per
// identifier, so each request has its own.
inline int RecommendSoft(const SampleDevice& d, int serial, const std::string& base) {
  RequestRecommendSoftMsg r;
  r.deviceId = d.ios ? L"android-1" : d.id;
  r.identifier = L"sample.app." + std::to_wstring(serial);
  r.basePath = CConfig::GetInstance()->cacheDir.Get() + L"recommend-" + std::to_wstring(serial) + L"/app.dat";
  r.url = CCodeOperation::UTF_8ToUnicode(base + "/list?n=" + std::to_string(serial));
  r.language = L"en";
  r.GetData();
  return r.answerTaskId;
}

// The final answer says success either way; the records before it tell.
inline std::vector<Finished> RecommendSoftAnswers(const std::vector<WindowRecord>& records) {
  std::set<int> withItems;
  for (const WindowRecord& r : records)
    if (auto* m = dynamic_cast<const ResponseInsertRecommendSoftMsg*>(r.message.get()))
      if (!m->title.empty()) withItems.insert(m->workerTaskId);
  return Answers<ResponseRecommendSoftMsg>(
      records, [](const auto& m) { return m.workerTaskId; },
      [&](const auto& m) { return !m.success || withItems.count(m.workerTaskId) == 0; });
}

// The host names the file's address and where it is kept.
inline int RiskFile(const SampleDevice& d, int serial, const std::string& base) {
  RequestRiskFileMsg r;
  r.deviceId = d.id;
  r.localPath = CConfig::GetInstance()->cacheDir.Get() + L"risk-" + std::to_wstring(serial) + L".json";
  r.fileUrl = CCodeOperation::UTF_8ToUnicode(base + "/tips.json");
  r.GetData();
  return r.answerTaskId;
}

// Android: a check replaces a running one of its device, so each request
// has a device of its own. The host's own id is the key.
inline int DeviceAppUpdate(const SampleDevice&, int serial, const std::string&) {
  RequestAppUpdateMsg r;
  r.deviceId = OwnDevice(SampleDevices()[0], serial);
  r.requestId = serial + 1;
  for (int i = 0; i < 2; ++i) {
    ZelApplicationItemInfo a;
    a.identifier = L"sample.app." + std::to_wstring(i);
    a.version = L"1.0";
    a.versionCode = 1;
    r.apps.push_back(a);
  }
  r.language = L"en";
  r.GetData();
  return r.answerTaskId;
}

// Android; the host's key comes back in every report.
inline int DevTypeUpdate(const SampleDevice&, int serial, const std::string&) {
  Requeset_DevTypeAppUpdateInfoMsg r;
  r.deviceId = SampleDevices()[0].id;
  r.LocalAppMsgBase::taskId = 200000 + serial;
  r.deviceType = 0;
  for (int i = 0; i < 2; ++i) {
    LocalAppItemInfo l;
    l.slot1Number = 3;
    l.app.identifier = L"sample.app." + std::to_wstring(i);
    l.app.version = L"1.0";
    l.app.versionCode = 1;
    r.apps.push_back(l);
  }
  r.GetData();
  return r.LocalAppMsgBase::taskId;
}

// One report per newer record: a check's answer is its two sample updates.
inline std::vector<Finished> DevTypeAnswers(const std::vector<WindowRecord>& records) {
  std::map<int, size_t> reports;
  for (const WindowRecord& r : records)
    if (auto* m = dynamic_cast<const Response_AppTypeAppUpdateInfoMsg*>(r.message.get()))
      reports[m->LocalAppMsgBase::taskId] += m->items.size();
  std::vector<Finished> out;
  for (const auto& [key, items] : reports) out.push_back({key, items != 2});
  return out;
}

inline int Copycat(const SampleDevice& d, int, const std::string&) {
  RequestCheckCopycateSoftMsg r;
  r.deviceId = d.id;
  r.GetData();
  return r.answerTaskId;
}

// Answers that go to the host through the message center, not to the
// window: one handler for the process keeps them, and each run reads those
// after the count it noted when it began (Begin, before its first request).
template <typename Msg>
class CenterAnswers {
 public:
  // The first run's attaches the handler.
  static void Begin() { From() = Handler().Count(); }
  // This run's answers, each reduced by finished.
  template <typename F>
  static std::vector<Finished> Read(F finished) {
    std::vector<Finished> out;
    for (size_t i = From().load(); i < Handler().Count(); ++i)
      out.push_back(finished(Handler().At(i)));
    return out;
  }

 private:
  static RecordingHandler<Msg>& Handler() {
    static auto* answers = new RecordingHandler<Msg>();  // lives for the process
    return *answers;
  }
  static std::atomic<size_t>& From() {
    static std::atomic<size_t> from{0};
    return from;
  }
};

// "sample.app.0" is on the sample list, not on the built-in default one.
inline int QpkWhiteList(const SampleDevice& d, int, const std::string&) {
  RequestQPKWhiteListMsg r;
  r.identifier = L"sample.app.0";
  r.deviceId = d.id;
  r.GetData();
  return r.taskId;
}

inline std::vector<Finished> QpkWhiteListAnswers(const std::vector<WindowRecord>&) {
  return CenterAnswers<ResponseQPKWhiteListMsg>::Read([](const ResponseQPKWhiteListMsg& a) {
    return Finished{a.taskId, !a.inWhiteList};
  });
}

// The host's own record of the device must be ready; each request its own
// device, whose id comes back. A fetch that finds nothing is tried once
// more after Sell.RetryDelayMs (the runs make it short).
inline int SellInfo(const SampleDevice& d, int serial, const std::string&) {
  RequestDeviceSellInfoMsg r;
  r.deviceId = OwnDevice(d, serial);
  Singleton::GetDeviceDataManager()->AddDeviceItem({r.deviceId, 1});
  r.serialNumber = L"C8QH";
  r.Send();
  return serial;
}

// The host names the list's address. No download centre answers in the
// run: each link it is handed counts as taken.
inline int BatchDownload(const SampleDevice& d, int serial, const std::string& base) {
  RequestBatchDownloadMsg r;
  r.contextText = L"whole";
  r.deviceId = d.id;
  r.listUrl = CCodeOperation::UTF_8ToUnicode(base + "/batch/list.xml?n=" + std::to_string(serial));
  r.platformName = L"Android";
  r.GetData();
  return r.requestTaskId;
}

// The add-on echoes the host's value: the serial. Its worker copies the
// runtime libraries from the working folder (RuntimeFolder).
inline int MusicDecoder(const SampleDevice& d, int serial, const std::string&) {
  RequestMusicDecMsg r;
  r.deviceId = d.id;
  r.hostText = L"whole";
  r.hostValue = serial;
  r.Send();
  return serial;
}

// The device's own firmware and model: the zip of a pair is shared by that
// device's requests, one at a time (reused when the service's headers show
// it current).
inline int Appsync(const SampleDevice& d, int, const std::string&) {
  RequestDownloadAppsync r;
  r.deviceId = d.id;
  r.fwVersion = d.fw;
  r.model = d.pad ? L"iPad4,1" : L"iPhone6,1";
  r.GetData();
  return r.requestTaskId;
}

inline std::vector<Finished> AppsyncAnswers(const std::vector<WindowRecord>&) {
  return CenterAnswers<ResponseDownloadAppsync>::Read([](const ResponseDownloadAppsync& a) {
    return Finished{a.requestTaskId, a.debPaths.size() != kSampleAppsyncDebs};
  });
}

inline std::vector<Finished> UpdateAnswers(const std::vector<WindowRecord>& records) {
  // A check answers in several groups and one end: it failed when no
  // message of its key carried an update.
  std::map<int, size_t> items;
  for (const WindowRecord& r : records)
    if (auto* m = dynamic_cast<const Response_AppUpdateInfoMsg*>(r.message.get()))
      items[m->LocalAppMsgBase::taskId] += m->items.size();
  return Answers<Response_AppUpdateInfoMsg>(
      records, [](const Response_AppUpdateInfoMsg& m) { return m.LocalAppMsgBase::taskId; },
      [&](const Response_AppUpdateInfoMsg& m) { return items[m.LocalAppMsgBase::taskId] == 0; },
      kMsgGroupEnd);
}

}  // namespace kinds

// Every kind of the dispatcher that goes to the network has a row: 45 of the
// 47. Kinds 27 (local guide page) and 33 (built-in package lists) have none:
// answered in place from local files, they reach no network. The music
// decoder (16) copies runtime libraries from the working folder, so a run
// works in a RuntimeFolder; AppSync (21) hands a failed download to the
// download centre and waits for its notice, so a run has a centre
// (DownloadCenterStub, FailEveryDownload).
inline const std::vector<KindRow>& Kinds() {
  static const std::vector<KindRow> rows = {
      {"rankings", kinds::Rankings,
       [](const SampleDevice& d) { return d.ios && !d.jailbroken ? "rankings-store" : "rankings"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseGetRankSoftsInfoMsg>(
             r, [](const auto& m) { return m.taskId; },
             [](const auto& m) { return m.softs.empty() && m.others.empty(); });
       }},
      {"editor picks", kinds::EditorPicks,
       [](const SampleDevice& d) {
         return d.ios && !d.jailbroken ? "editor-picks-store" : "editor-picks";
       },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseEditerRecommendInfoMsg>(
             r, [](const auto& m) { return m.taskId; },
             [](const auto& m) { return m.items.empty(); });
       }},
      {"hot recommendations", kinds::HotRecommended,
       [](const SampleDevice& d) {
         return d.ios && !d.jailbroken ? "hot-recommended-store" : "hot-recommended";
       },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseHotRecommendedMsg>(
             r, [](const auto& m) { return m.groupTaskId; },
             [](const auto& m) { return m.items.empty(); }, kMsgGroupEnd);
       }},
      {"web application search", kinds::WebAppSearch,
       [](const SampleDevice&) { return "web-app-search"; },
       [](const std::vector<WindowRecord>& r) {
         // The end carries the last item; an end without one ends a failure.
         return kinds::Answers<ResponseWebAppSearchMsg>(
             r, [](const auto& m) { return m.groupTaskId; },
             [](const auto& m) { return m.item.f_id == 0; }, kMsgGroupEnd);
       }},
      {"local-package update check", kinds::UpdateCheck,
       [](const SampleDevice& d) { return d.ios ? "update-check-ios" : "update-check"; },
       kinds::UpdateAnswers, false, Match::Key, nullptr, false, Misbehaviour::None,
       kinds::Is<Response_AppUpdateInfoMsg>},
      {"device picture", kinds::DevicePicture,
       [](const SampleDevice& d) {
         return d.ios ? "device-picture-ios" : "device-picture-android";
       },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseDevicePhoneImageMsg>(
             r, [](const auto& m) { return m.imageTaskId; },
             [](const auto& m) { return !m.success; });
       },
       false, Match::Key, "device-picture-file"},
      {"recommended applications", kinds::RecommendSofts,
       [](const SampleDevice& d) {
         return d.ios && !d.jailbroken ? "recommend-softs-store" : "recommend-softs";
       },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseRecommendSoftsMsg>(
             r, [](const auto& m) { return m.workerTaskId; },
             [](const auto& m) { return m.items.empty(); });
       }},
      {"application grade", kinds::AppGrade, [](const SampleDevice&) { return "app-grade"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseAppGradeMsg>(
             r, [](const auto& m) { return std::stoi(m.subject.substr(6)); },
             [](const auto& m) { return !m.success; });
       }},
      {"daily and guessed applications", kinds::DailyAndGuess,
       [](const SampleDevice& d) { return d.ios && !d.jailbroken ? "daily-store" : "daily"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseDailyAndGuessInfoMsg>(
             r, [](const auto& m) { return m.taskId; },
             [](const auto& m) { return m.daily.empty() && m.guess.empty(); });
       }},
      {"must-install page", kinds::NeedInstallApp,
       [](const SampleDevice& d) {
         return d.ios && !d.jailbroken ? "need-install-store" : "need-install";
       },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponeNeedInstallAppMsg>(
             r, [](const auto& m) { return m.workerTaskId; },
             [](const auto& m) { return m.url.find(L"page.invalid") == std::wstring::npos; });
       },
       true, Match::Key, nullptr, true},
      {"module menu", kinds::ModuleMenu,
       [](const SampleDevice&) { return "module-menu"; },
       [](const std::vector<WindowRecord>& r) {
         // The body comes as it is, whatever the service sent.
         return kinds::Answers<ResponseMoudleMenuDataMsg>(
             r, [](const auto& m) { return m.menuTaskId; },
             [](const auto& m) { return m.menuText != kSampleMenuText; });
       }},
      {"top menu", kinds::TopMenu, [](const SampleDevice&) { return "top-menu"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseMoudleTopMenuDataMsg>(
             r, [](const auto& m) { return m.menuTaskId; },
             [](const auto& m) { return m.menuText != kSampleMenuText; });
       }},
      {"client skins", kinds::Skins, [](const SampleDevice&) { return "skins"; },
       kinds::SkinAnswers, false, Match::Count, nullptr, false, Misbehaviour::None,
       kinds::Is<ResponseGetPCSuiteSkin>},
      {"clean-up list", kinds::CleanUp, [](const SampleDevice&) { return "clean-up"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseOneKeyCleanRecommendMsg>(
             r, [](const auto& m) { return SerialOfDevice(m.deviceId); },
             [](const auto& m) { return m.first.empty() && m.second.empty(); });
       }},
      // Stores its marking; it never answers.
      {"distributor marking", kinds::DistributorMac,
       [](const SampleDevice&) { return "distributor-mac"; },
       [](const std::vector<WindowRecord>&) { return std::vector<Finished>{}; }, false,
       Match::None},
      // Its icons' misbehaving leaves the list whole.
      {"toolbox list", kinds::ToolboxList, [](const SampleDevice&) { return "toolbox-list"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponsePcSuiteDataMsg>(
             r, [](const auto&) { return 0; },
             [](const auto& m) {
               for (const auto& [platform, tools] : m.tools)
                 if (!tools.empty()) return false;
               return true;
             });
       },
       false, Match::Count},
      {"support links", kinds::SupportLinks, [](const SampleDevice&) { return "support-links"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponsePhoneSupportLinkUrlInfoMsg>(
             r, [](const auto& m) { return m.taskId; },
             [](const auto& m) { return m.links.empty(); });
       }},
      {"support picture", kinds::SupportPicture,
       [](const SampleDevice&) { return "support-picture"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseLoadPhoneSupportImageMsg>(
             r, [](const auto& m) { return std::stoi(m.callerText); },
             [](const auto& m) { return !m.success; });
       },
       false, Match::Key, nullptr, false, Misbehaviour::Garbage},
      {"web picture", kinds::WebImage, [](const SampleDevice&) { return "web-image"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseLoadWebImageMsg>(
             r, [](const auto& m) { return kinds::SerialAfter(m.url, L'='); },
             [](const auto& m) { return !m.success; });
       },
       false, Match::Key, nullptr, false, Misbehaviour::Garbage},
      {"pre-install list", kinds::PreInstall, [](const SampleDevice&) { return "pre-install"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponsePreInstallRecommendSoftMsg>(
             r, [](const auto& m) { return m.taskId; },
             [](const auto& m) { return m.items.empty(); });
       }},
      {"questionnaire hover", kinds::QuestionHover, [](const SampleDevice&) { return "vote-binary"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseIsShowQuestionHoverMsg>(
             r, [](const auto& m) { return kinds::SerialAfter(m.version, L'.'); },
             [](const auto&) { return false; });
       },
       true},
      {"vote submission", kinds::QuestionResult, [](const SampleDevice&) { return "vote"; },
       [](const std::vector<WindowRecord>&) { return std::vector<Finished>{}; }, false,
       Match::None},
      // The notice flag's service only sets a flag of the answer.
      {"announcements", kinds::Bulletin, [](const SampleDevice&) { return "announcements"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseBulletinInfoMsg>(
             r, [](const auto& m) { return SerialOfDevice(m.deviceId); },
             [](const auto& m) { return !m.hasItems; });
       }},
      {"recommended contacts", kinds::ContactRecommended,
       [](const SampleDevice&) { return "contact-version"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseContactRecommendedMsg>(
             r, [](const auto& m) { return m.contactTaskId; },
             [](const auto& m) { return !m.ready; });
       },
       false, Match::Key, "contact-package"},
      {"guide tutorial", kinds::Guide, [](const SampleDevice&) { return "tutorial"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseGuidInfo>(
             r, [](const auto& m) { return m.taskId; },
             [](const auto& m) { return m.url.empty(); });
       }},
      {"install permission guide", kinds::AllowInstallGuide,
       [](const SampleDevice&) { return "tutorial"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseiOSAllowInstallMsg>(
             r, [](const auto& m) { return m.taskId; },
             [](const auto& m) { return m.url.empty(); });
       }},
      {"connect tutorial", kinds::ConnectTutorial,
       [](const SampleDevice&) { return "connect-tutorial"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseConnectModelTutorialMsg>(
             r, [](const auto& m) { return m.number; },
             [](const auto& m) { return m.url.empty(); });
       }},
      {"USB tutorial", kinds::UsbTutorial, [](const SampleDevice&) { return "connect-tutorial"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseUSBTutorialMsg>(
             r, [](const auto& m) { return m.number; },
             [](const auto& m) { return m.url.empty(); });
       }},
      {"debug tutorial", kinds::DebugTutorial, [](const SampleDevice&) { return "tutorial"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ReponseGetDebugURL>(
             r, [](const auto&) { return 0; }, [](const auto& m) { return m.url.empty(); });
       },
       false, Match::Count},
      {"iTunes minimum", kinds::ItunesMinimum, [](const SampleDevice&) { return "tutorial"; },
       [](const std::vector<WindowRecord>&) { return std::vector<Finished>{}; }, false,
       Match::None},
      {"web page package", kinds::WebAdvertisement,
       [](const SampleDevice&) { return "web-page-version"; },
       [](const std::vector<WindowRecord>&) { return std::vector<Finished>{}; }, false,
       Match::None},
      {"link resolution", kinds::SkipLink, [](const SampleDevice&) { return "skip-link"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseSkipUrlMsg>(
             r, [](const auto& m) { return m.requestTaskId; },
             [](const auto& m) { return m.resolvedUrl.empty(); });
       }},
      {"application download address", kinds::AppDownloadInfo,
       [](const SampleDevice&) { return "app-download-info"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseGetAppDownloadInfoMsg>(
             r, [](const auto& m) { return m.requestTaskId; },
             [](const auto& m) { return !m.success; });
       }},
      {"update notes", kinds::UpdateNotes, [](const SampleDevice&) { return "update-notes"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseGetAppUpdateContextMsg>(
             r, [](const auto& m) { return m.requestTaskId; },
             [](const auto& m) { return m.info.empty(); });
       }},
      // A failure answer carries none of the request's values: counted.
      {"channel download", kinds::ChannelDownload,
       [](const SampleDevice&) { return "channel-download"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseGetChannelDownloadMsg>(
             r, [](const auto& m) { return m.hostValue1; }, [](const auto& m) { return !m.found; });
       },
       false, Match::Count},
      {"recommendation for an application", kinds::RecommendSoft,
       [](const SampleDevice&) { return "recommend-soft"; }, kinds::RecommendSoftAnswers, false,
       Match::Key, nullptr, false, Misbehaviour::None,
       [](const IMessage& m) {
         return kinds::Is<ResponseInsertRecommendSoftMsg>(m) || kinds::Is<ResponseRecommendSoftMsg>(m);
       }},
      // A download keeps any bytes, and garbage reads as no items.
      {"safety-tip file", kinds::RiskFile, [](const SampleDevice&) { return "risk-file"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseRiskFileMsg>(
             r, [](const auto& m) { return m.workerTaskId; },
             [](const auto& m) { return m.items.empty(); });
       }},
      {"device update check", kinds::DeviceAppUpdate,
       [](const SampleDevice&) { return "update-check"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseInsertAppUpdateMsg>(
             r, [](const auto& m) { return m.requestId; },
             [](const auto& m) { return m.updates.empty(); });
       }},
      {"update check by device type", kinds::DevTypeUpdate,
       [](const SampleDevice&) { return "update-check"; }, kinds::DevTypeAnswers, true,
       Match::Key, nullptr, false, Misbehaviour::None, kinds::Is<Response_AppTypeAppUpdateInfoMsg>},
      {"copycat check", kinds::Copycat, [](const SampleDevice&) { return "copycat"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseCheckCopycateSoftMsg>(
             r, [](const auto& m) { return m.groupTaskId; },
             [](const auto& m) { return m.total == 0; }, kMsgGroupEnd);
       }},
      // Its version service only decides whether the list is fetched again.
      {"white list", kinds::QpkWhiteList, [](const SampleDevice&) { return "qpk-list"; },
       kinds::QpkWhiteListAnswers, false, Match::Key, nullptr, false, Misbehaviour::None,
       [](const IMessage&) { return false; }},
      // The serial-number site's answer is no record: no second answer.
      {"sale look-up", kinds::SellInfo, [](const SampleDevice&) { return "sell-record"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseDeviceSellInfoMsg>(
             r, [](const auto& m) { return SerialOfDevice(m.deviceId); },
             [](const auto& m) { return !IsValidSellDate(m.coverageEndDate); });
       }},
      {"batch download", kinds::BatchDownload, [](const SampleDevice&) { return "batch-list"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseBatchDownloadMsg>(
             r, [](const auto& m) { return m.requestTaskId; },
             [](const auto& m) { return !m.allAdded; });
       }},
      // The package is a second service; whatever fails answers false.
      {"music decoder add-on", kinds::MusicDecoder,
       [](const SampleDevice&) { return "music-decoder"; },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseMusicDecMsg>(
             r, [](const auto& m) { return m.hostValue; }, [](const auto& m) { return !m.result; });
       },
       false, Match::Key, "music-decoder-package"},
      // Answered through the message center; a failure lists no package (a
      // failed direct download waits for the centre's notice first).
      {"AppSync", kinds::Appsync, [](const SampleDevice&) { return "appsync"; },
       kinds::AppsyncAnswers, false, Match::Key, nullptr, false, Misbehaviour::None,
       [](const IMessage&) { return false; }},
  };
  return rows;
}

// Frees what answers leave to their receiver (the safety-tip items).
inline void ReleaseAnswers(const std::vector<WindowRecord>& records) {
  for (const WindowRecord& r : records)
    if (auto* m = dynamic_cast<ResponseRiskFileMsg*>(r.message.get())) {
      for (RiskFileItem* item : m->items) delete item;
      m->items.clear();
    }
}

// The host's download centre in a run (made after the ModuleHost, gone
// before it): it takes every AppSync download handed to it and, from its
// own thread, reports it failed, as the service that failed the direct
// download fails the centre too. The batch download's links are all taken
// (result 0); no run asks it whether a device is an iPad.
inline void FailEveryDownload(DownloadCenterStub& centre) {
  DownloadCenterStub::Download d = DownloadCenterStub::Accepts(1);
  d.notice = DownloadCenterStub::Notice::Error;
  d.noticeId = 1;
  centre.ScriptDownloads({}, d);
}

// Before a run's first request: answers that reach the host other than
// through its window count from here.
inline void BeginRun() {
  kinds::CenterAnswers<ResponseQPKWhiteListMsg>::Begin();
  kinds::CenterAnswers<ResponseDownloadAppsync>::Begin();
}

// One request of a whole-module run.
struct SentRequest {
  size_t kind = 0;
  int key = 0;
  Misbehaviour fault = Misbehaviour::None;  // of its service, or of its second
  bool expectFailure() const { return fault != Misbehaviour::None; }
};

// Sends total requests from threads host threads, the kinds and devices in
// turn (request i: kind i % kinds, device (i / kinds) % devices).
inline std::vector<SentRequest> SendRequests(
    int total, int threads, const std::map<std::string, Misbehaviour>& misbehaving,
    const std::string& base) {
  BeginRun();
  const auto faultOf = [&](const char* service) {
    auto it = service == nullptr ? misbehaving.end() : misbehaving.find(service);
    return it == misbehaving.end() ? Misbehaviour::None : it->second;
  };
  std::vector<SentRequest> sent(static_cast<size_t>(total));
  std::vector<std::thread> senders;
  for (int t = 0; t < threads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = t; i < total; i += threads) {
        const size_t kind = static_cast<size_t>(i) % Kinds().size();
        const SampleDevice& device =
            SampleDevices()[(static_cast<size_t>(i) / Kinds().size()) % SampleDevices().size()];
        const KindRow& row = Kinds()[kind];
        const int key = row.send(device, i, base);
        Misbehaviour fault = faultOf(row.service(device));
        if (fault == Misbehaviour::None) fault = faultOf(row.second);
        if (fault == row.passes) fault = Misbehaviour::None;
        sent[static_cast<size_t>(i)] = {kind, key, fault};
      }
    });
  }
  for (auto& th : senders) th.join();
  return sent;
}

// The final answers due: one per request, but none for a kind that never
// answers or answers its failure with silence.
inline size_t AnswersDue(const std::vector<SentRequest>& sent) {
  size_t due = 0;
  for (const SentRequest& s : sent) due += Answered(Kinds()[s.kind], s.fault) ? 1 : 0;
  return due;
}

inline size_t FinishedCount(const std::vector<WindowRecord>& records) {
  size_t n = 0;
  for (const KindRow& row : Kinds()) n += row.finished(records).size();
  return n;
}

// The final answers of a run, gathered from the window's records as they
// come so that the messages can go: a kind told by one message is reduced
// at once; the records of a kind told by several are kept to the end.
class AnswerTally {
 public:
  AnswerTally() : finished_(Kinds().size()) {}
  ~AnswerTally() { ReleaseAnswers(kept_); }
  AnswerTally(const AnswerTally&) = delete;
  AnswerTally& operator=(const AnswerTally&) = delete;

  void Add(std::vector<WindowRecord> records) {
    std::vector<WindowRecord> rest;
    for (WindowRecord& r : records) {
      bool keep = false;
      for (const KindRow& row : Kinds())
        keep = keep || (row.keeps != nullptr && r.message && row.keeps(*r.message));
      (keep ? kept_ : rest).push_back(std::move(r));
    }
    for (size_t k = 0; k < Kinds().size(); ++k) {
      if (Kinds()[k].keeps != nullptr) continue;
      for (const Finished& f : Kinds()[k].finished(rest)) finished_[k].push_back(f);
    }
    ReleaseAnswers(rest);
  }

  // Every final answer so far, by kind.
  std::vector<std::vector<Finished>> ByKind() const {
    std::vector<std::vector<Finished>> out = finished_;
    for (size_t k = 0; k < Kinds().size(); ++k)
      if (Kinds()[k].keeps != nullptr) out[k] = Kinds()[k].finished(kept_);
    return out;
  }

  size_t Count() const {
    size_t n = 0;
    for (const auto& f : ByKind()) n += f.size();
    return n;
  }

 private:
  std::vector<std::vector<Finished>> finished_;
  std::vector<WindowRecord> kept_;
};

// What went wrong, one line per kind at fault (byKind: an AnswerTally's);
// empty when every request has exactly one final answer of the expected
// sort (matched by key, or counted for kinds whose answers carry none) and
// no answer belongs to no request.
inline std::vector<std::string> VerifyAnswers(const std::vector<SentRequest>& sent,
                                              const std::vector<std::vector<Finished>>& byKind) {
  std::vector<std::string> faults;
  for (size_t k = 0; k < Kinds().size(); ++k) {
    const KindRow& row = Kinds()[k];
    const std::vector<Finished>& finished = byKind[k];
    size_t lost = 0, doubled = 0, wrong = 0, failedGood = 0, noKey = 0, ofKind = 0;
    size_t extra = 0;
    if (row.match == Match::Count || row.match == Match::None) {
      size_t dueGood = 0, dueFailed = 0, good = 0, failed = 0;
      for (const SentRequest& s : sent) {
        if (s.kind != k) continue;
        ++ofKind;
        if (!Answered(row, s.fault)) continue;
        ++(s.expectFailure() ? dueFailed : dueGood);
      }
      for (const Finished& f : finished) ++(f.failed ? failed : good);
      lost = dueGood + dueFailed > good + failed ? dueGood + dueFailed - good - failed : 0;
      extra = good + failed > dueGood + dueFailed ? good + failed - dueGood - dueFailed : 0;
      failedGood = failed > dueFailed ? failed - dueFailed : 0;
      wrong = good > dueGood ? good - dueGood : 0;
    } else {
      std::map<int, std::vector<bool>> answers;  // key -> failure flags of its answers
      for (const Finished& f : finished) answers[f.key].push_back(f.failed);
      for (const SentRequest& s : sent) {
        if (s.kind != k) continue;
        ++ofKind;
        noKey += s.key == 0 ? 1 : 0;
        auto it = answers.find(s.key);
        if (!Answered(row, s.fault)) {
          if (it != answers.end()) ++doubled;
          continue;
        }
        if (it == answers.end()) {
          ++lost;
          continue;
        }
        if (it->second.size() != 1) ++doubled;
        if (it->second[0] != s.expectFailure()) ++(s.expectFailure() ? wrong : failedGood);
        answers.erase(it);
      }
      for (const auto& [key, flags] : answers) extra += flags.size();
    }
    if (ofKind == 0 || lost || doubled || wrong || failedGood || noKey || extra)
      faults.push_back(std::string(row.name) + ": " + std::to_string(ofKind) + " sent, " +
                       std::to_string(lost) + " lost, " + std::to_string(doubled) +
                       " duplicated, " + std::to_string(wrong) +
                       " normal where a failure was due, " + std::to_string(failedGood) +
                       " failed on a good service, " + std::to_string(noKey) + " without a key, " +
                       std::to_string(extra) + " of no request");
  }
  return faults;
}

}  // namespace ostrel_test
