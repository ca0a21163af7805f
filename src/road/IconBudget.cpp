#include "road/IconBudget.h"

#include <climits>
#include <utility>

#include "framework/LogHelper.h"
#include "win32/Settings.h"

namespace {

constexpr long long kDefaultMaxDownloads = 200;
constexpr long long kDefaultDeadlineMs = 120000;

}  // namespace

IconBudget::IconBudget(std::wstring worker)
    : worker_(std::move(worker)),
      maxDownloads_(ostrel_platform::GetSettingInRange(L"Icons.MaxDownloadsPerAnswer",
                                                        kDefaultMaxDownloads, 0, LLONG_MAX)),
      // Held below a year, so the deadline's arithmetic stays in range.
      deadlineMs_(ostrel_platform::GetSettingInRange(L"Icons.DeadlineMs", kDefaultDeadlineMs, 0,
                                                      365LL * 24 * 3600 * 1000)),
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
