#include "road/IconBudget.h"

#include <utility>

#include "framework/LogHelper.h"
#include "win32/Settings.h"

namespace {

constexpr long long kDefaultMaxDownloads = 200;
constexpr long long kDefaultDeadlineMs = 120000;

long long NotNegative(long long value) { return value < 0 ? 0 : value; }

}  // namespace

IconBudget::IconBudget(std::wstring worker)
    : worker_(std::move(worker)),
      maxDownloads_(NotNegative(
          ostrel_platform::GetSettingInt(L"Icons.MaxDownloadsPerAnswer", kDefaultMaxDownloads))),
      deadlineMs_(NotNegative(ostrel_platform::GetSettingInt(L"Icons.DeadlineMs", kDefaultDeadlineMs))),
      deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs_)) {}

IconBudget::~IconBudget() {
  if (iconsLeft_ == 0) return;
  LogHelper::GetInstance()->Write(
      1, L"%s: %I64d icons not downloaded: past %I64d downloads or %I64d ms for one answer",
      worker_.c_str(), iconsLeft_, maxDownloads_, deadlineMs_);
}

bool IconBudget::TakeDownload() {
  if (downloads_ >= maxDownloads_ || std::chrono::steady_clock::now() >= deadline_) return false;
  ++downloads_;
  return true;
}
