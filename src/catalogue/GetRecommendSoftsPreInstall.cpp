#include "catalogue/GetRecommendSoftsPreInstall.h"

#include "catalogue/GetDailyAndGuessInfo.h"
#include "common/CCodeOperation.h"
#include "device/DeviceData.h"
#include "road/OpenAnswer.h"

using VxNetResponse::CNetStreamExport;

namespace {

std::string PreInstallText(VxNetResponse::IHttpInterface& http, const PreInstallQueryParams& p) {
  ServiceRoad::ParamText text(http);
  text.Add("platform", p.platform)
      .Add("fw", p.fw)
      .Add("isipad", p.isipad)
      .Add("imei", p.imei)
      .Add("ids", p.ids);
  return text.text();
}

}  // namespace

std::string GetPreInstallAppIds(const std::wstring& deviceId) {
  VxK2Corvane::DeviceData* device = ServiceRoad::FindDevice(deviceId);
  if (device == nullptr) return std::string();
  return JoinAppIds(device->GetAppManagerEx()->GetAppIds(), L'|', IdJoin::AfterEach);
}

bool ParsePreInstallSoftItems(CNetStreamExport& s, std::vector<PreInstallSoftItem>& out) {
  // Emptied first, so a refused answer leaves no items of an earlier call.
  out.clear();
  if (!OpenAnswer(s)) return false;
  out = s.ReadList<PreInstallSoftItem>([](CNetStreamExport& r) {
    // Each read moves the stream on, so the order below is the wire order, and a read dropped or
    // moved shifts all that follow. Texts read through gb go from UTF-8 to GB2312.
    auto gb = [&r] { return CCodeOperation::UTF_8ToGB2312(r.ReadPrefixedString()); };
    PreInstallSoftItem item;
    item.id = r.ReadInt();
    item.text1 = gb();
    item.text2 = r.ReadPrefixedString();
    item.text3 = r.ReadPrefixedString();
    item.number = r.ReadInt();
    item.text4 = gb();
    item.text5 = gb();
    item.text6 = r.ReadPrefixedString();
    item.text7 = r.ReadPrefixedString();
    item.text8 = gb();
    return item;
  });
  s.EndStruct();
  return true;
}

GetRecommendSoftsPreInstall::GetRecommendSoftsPreInstall(VxNetResponse::IHttpInterface* http,
                                                         const PreInstallQueryParams& params)
    : Request(http, WebHostKind::Main, L"/protocol/GetRecommendSoftsPreInstall",
              ServiceRoad::Method::FormPost, PreInstallText(*http, params)) {}
