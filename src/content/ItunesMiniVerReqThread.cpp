/*
 * Checks whether the installed iTunes is too old for a connected device and tells the main window
 * when it is. The worker stops early unless the check was asked for and the firmware is above 7.0.
 * It then takes the minimum from the web, or from the host through an in-place query, or from the
 * built-in constant, in that order, and compares it with the installed version.
 */
#include "content/ItunesMiniVerReqThread.h"

#include "common/CCodeOperation.h"
#include "common/CVersion.h"
#include "content/ContentAnswers.h"
#include "content/ItunesMiniVerMsg.h"
#include "core/WorkerGuard.h"
#include "desktop/iTunesCheckHelper.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "web/WebHosts.h"

const wchar_t kBuiltInItunesMiniVersion[] = L"12.2.0.0";

namespace {

CVersion Version(const std::wstring& text) { return CVersion(CCodeOperation::ws2s(text)); }

// The web's minimum: a "code" equal to 0 and a string "url"; else empty.
std::wstring WebMiniVersion() {
  // Both families keep "/nav" on the main host; no "lan", tail or cuid.
  const TutorialReply reply = FetchTutorialReply(BuildWebUrlUtf8(
      WebHostKind::Main,
      L"/nav/controller.ashx?action=gettutorial&brand=itunes_mini_ver&model=default"
      L"&fwversion=default&project=0"));
  // An answer without a code is turned down like one with a non-zero code; the empty result sends
  // Action on to ask the host.
  if (!reply.code || *reply.code != 0 || !reply.url) return std::wstring();
  return CCodeOperation::StringToWstring(*reply.url);
}

}  // namespace

ItunesMiniVerReqThread::ItunesMiniVerReqThread(const std::string& name,
                                               const std::wstring& deviceId, bool check,
                                               const std::wstring& fwVersion)
    : BaseThread(name), deviceId_(deviceId), check_(check), fwVersion_(fwVersion) {}

int ItunesMiniVerReqThread::Action() {
  return WorkerGuard::Run(
      "ItunesMiniVerReqThread",
      [&] {
        if (!check_) return 0;
        // Equality counts as too low, so firmware 7.0 ends here and 7.1 goes on.
        if (Version(fwVersion_).CompareTo(CVersion(std::string("7.0"))) <= 0) return 0;
        const std::wstring installed = iTunesCheckHelper::GetItunesVersion();
        LogHelper* log = LogHelper::GetInstance();

        std::wstring minimum = WebMiniVersion();
        if (!minimum.empty()) {
          log->Write(0, L"DeviceInfoUI ResponseDeviceBaseInfoMsg get mini itunes version from web is %s",
                     minimum.c_str());
        } else {
          log->Write(0, L"DeviceInfoUI ResponseDeviceBaseInfoMsg get mini itunes version from web fail, retry from device");
          RequestItunesMiniVerReqMsg query;
          query.deviceId = deviceId_;
          // The host fills the query before GetData returns, so miniVersion can be read at once.
          query.GetData();
          minimum = query.miniVersion;
          log->Write(0, L"DeviceInfoUI ResponseDeviceBaseInfoMsg mini itunes version from device is %s",
                     minimum.c_str());
          if (minimum.empty()) minimum = kBuiltInItunesMiniVersion;
        }

        if (installed.empty()) return 0;
        if (Version(installed).CompareTo(Version(minimum)) >= 0) return 0;
        ResponseItunesMiniVerReqMsg answer;
        answer.deviceId = deviceId_;
        answer.needUpdate = true;
        answer.itunesVersion = installed;
        answer.SendTo(Singleton::_hWnd.load());
        return 0;
      },
      [] {});
}
