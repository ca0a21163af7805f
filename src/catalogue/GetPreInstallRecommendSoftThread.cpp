#include "catalogue/GetPreInstallRecommendSoftThread.h"

#include <optional>
#include <utility>
#include <vector>

#include "catalogue/GetRecommendSoftsPreInstall.h"
#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/SafeFileName.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "road/ServiceRoad.h"
#include "web/LogExcerpt.h"

namespace {

constexpr int kDownloadAttempts = 5;

bool DownloadIcon(const std::string& url, const std::wstring& path) {
  for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
    if (CNetOperation::DownloadFile(url, path, true)) return true;
  }
  return false;
}

// The item of a usable record whose icon is in place; none when the record
// lacks its icon URL or text 4, its icon name is refused, or every download
// failed.
std::optional<PreInstallRecommendItem> MakeItem(const PreInstallSoftItem& record,
                                                const std::wstring& iconDir) {
  if (record.text2.empty() || record.text4.empty()) return std::nullopt;
  PreInstallRecommendItem item;
  item.name = CCodeOperation::s2ws(record.text7);
  item.id = CCodeOperation::IntToWString(record.id);
  // The name comes from the web answer: only a checked component meets the
  // folder, so "../x" or "a/b" cannot write outside it.
  const std::optional<SafeFileName> file = SafeFileName::Make(item.name + L".png");
  if (!file) {
    LogHelper::GetInstance()->Write(1, L"GetPreInstallRecommendSoftThread: icon name refused: %s",
                                    LogExcerpt::EscapeControls(item.name).c_str());
    return std::nullopt;
  }
  const std::wstring path = CFileOperation::Join(iconDir, *file);
  if (!DownloadIcon(record.text2, path)) return std::nullopt;
  item.iconPath = path;
  item.text6 = CCodeOperation::s2ws(record.text6);
  item.text8 = CCodeOperation::s2ws(record.text8);
  item.text1 = CCodeOperation::s2ws(record.text1);
  item.text4 = CCodeOperation::s2ws(record.text4);
  return item;
}

}  // namespace

GetPreInstallRecommendSoftThread::GetPreInstallRecommendSoftThread(const std::string& name,
                                                                   int taskId,
                                                                   const std::wstring& deviceId)
    : BaseThread(name) {
  this->taskId = taskId;
  this->deviceId = deviceId;
}

int GetPreInstallRecommendSoftThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponsePreInstallRecommendSoftMsg>(
      "GetPreInstallRecommendSoftThread", Delivery::SendToMainWindow, OnFailure::EmptyAnswer,
      [&](ResponsePreInstallRecommendSoftMsg& answer) {
        answer.taskId = taskId;
        answer.deviceId = deviceId;
      },
      [&](ResponsePreInstallRecommendSoftMsg& answer) {
        const std::string ids = GetPreInstallAppIds(deviceId);
        VxK2Corvane::DeviceData* device = FindDevice(deviceId);
        if (device == nullptr) return false;
        const DeviceValues values = ReadDevice(*device);
        PreInstallQueryParams params;
        params.fw = values.fw;
        params.platform = values.platform;
        params.isipad = values.isPad ? 1 : 0;
        params.ids = ids;
        params.imei = CCodeOperation::WstringToString(values.imei);
        const std::vector<PreInstallSoftItem> records =
            Fetch<GetRecommendSoftsPreInstall>(params);
        const std::wstring iconDir = CConfig::GetInstance()->iconDir;
        for (const PreInstallSoftItem& record : records) {
          if (std::optional<PreInstallRecommendItem> item = MakeItem(record, iconDir))
            answer.items.push_back(std::move(*item));
        }
        return true;
      });
}
