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
#include "road/IconBudget.h"
#include "road/ServiceRoad.h"
#include "web/LogExcerpt.h"

namespace {

constexpr int kDownloadAttempts = 5;

enum class Icon { Downloaded, Failed, Stopped };

// Up to five attempts within the answer's budget; a stop request is looked
// at before each.
Icon DownloadIcon(BaseThread& worker, IconBudget& budget, const std::string& url,
                  const std::wstring& path) {
  for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
    if (worker.CheckExit()) return Icon::Stopped;
    if (!budget.TakeDownload()) {
      budget.IconLeft();
      return Icon::Failed;
    }
    if (CNetOperation::DownloadFile(url, path, true)) return Icon::Downloaded;
  }
  return Icon::Failed;
}

// The item of a usable record whose icon is in place; none when the record
// lacks its icon URL or text 4, its icon name is refused, or every download
// failed (`stopped` set when a stop request ended them).
std::optional<PreInstallRecommendItem> MakeItem(BaseThread& worker, IconBudget& budget,
                                                const PreInstallSoftItem& record,
                                                const std::wstring& iconDir, bool& stopped) {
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
  const Icon icon = DownloadIcon(worker, budget, record.text2, path);
  stopped = icon == Icon::Stopped;
  if (icon != Icon::Downloaded) return std::nullopt;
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
  // The parameters hide the members of the same name; without `this->` each would be assigned to
  // itself.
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
        IconBudget budget(L"GetPreInstallRecommendSoftThread");
        for (const PreInstallSoftItem& record : records) {
          bool stopped = false;
          if (std::optional<PreInstallRecommendItem> item =
                  MakeItem(*this, budget, record, iconDir, stopped))
            answer.items.push_back(std::move(*item));
          if (stopped) return false;  // a stop ends the worker without its answer
        }
        return true;
      });
}
