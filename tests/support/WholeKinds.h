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

#include <map>
#include <string>
#include <vector>

#include "catalogue/AppGradeMsg.h"
#include "catalogue/DailyAndGuessInfoMsg.h"
#include "catalogue/HotRecommendedMsg.h"
#include "catalogue/NeedInstallAppMsg.h"
#include "catalogue/RankSoftsMsg.h"
#include "catalogue/RecommendSoftsMsg.h"
#include "catalogue/WebAppSearchMsg.h"
#include "common/CCodeOperation.h"
#include "content/DevicePhoneImageMsg.h"
#include "device/DeviceManager.h"
#include "framework/CConfig.h"
#include "install/LocalAppUpdateMsg.h"
#include "support/RecordingWindow.h"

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

inline void ConnectSampleDevices() {
  for (const SampleDevice& d : SampleDevices()) {
    VxK2Corvane::SimulatedDeviceProperties p;
    p.deviceId = d.id;
    p.deviceType = d.ios ? 1 : 0;
    p.firmwareVersion = d.fw;
    p.isPad = d.pad;
    p.imei = L"356938035643809";
    p.productType = d.pad ? L"iPad4,1" : L"iPhone6,1";
    p.deviceColor = L"white";
    p.enclosureColor = L"#gold";
    p.modelName = L"MI 4LTE";
    p.jailBreakedState = d.jailbroken ? 1 : 0;
    VxK2Corvane::DeviceManager::GetInstance()->RegisterSimulatedDevice(p);
  }
}

// One request's final answer as found in the window.
struct Finished {
  int key = 0;
  bool failed = false;  // the kind's failure answer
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
};

// Whether a request should find an answer: not when its kind answers a
// failure with silence.
inline bool Answered(const KindRow& row, bool expectFailure) {
  return !(expectFailure && row.silentOnFailure);
}

namespace kinds {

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
       kinds::UpdateAnswers},
      {"device picture", kinds::DevicePicture,
       [](const SampleDevice& d) {
         return d.ios ? "device-picture-ios" : "device-picture-android";
       },
       [](const std::vector<WindowRecord>& r) {
         return kinds::Answers<ResponseDevicePhoneImageMsg>(
             r, [](const auto& m) { return m.imageTaskId; },
             [](const auto& m) { return !m.success; });
       }},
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
             r, [](const auto& m) { return m.workerTaskId; }, [](const auto&) { return false; });
       },
       true},
  };
  return rows;
}

}  // namespace ostrel_test
