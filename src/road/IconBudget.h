// The icon downloads one answer may cause, whatever its length: at most
// "Icons.MaxDownloadsPerAnswer" download calls (default 200, retries
// included), none started once "Icons.DeadlineMs" (default 120000) has passed
// since the budget was made. An icon given up for the budget counts as one
// that did not download, as its worker treats one; the budget logs one line
// with their number when it goes.
//
// A download under way is not cut short: it ends on the transfer's own
// limits, so the deadline can be passed by one download's worth. Stop
// requests are the worker's to check (CheckExit) between downloads.
//
// One budget per answer, on the worker's stack; not shared between threads.
#pragma once

#include <chrono>
#include <string>

class IconBudget {
 public:
  // `worker` names the worker in the log line.
  explicit IconBudget(std::wstring worker);
  ~IconBudget();
  IconBudget(const IconBudget&) = delete;
  IconBudget& operator=(const IconBudget&) = delete;

  // True when one more download call may start now; the call is counted.
  bool TakeDownload();
  // One icon was given up because TakeDownload said no.
  void IconLeft() { ++iconsLeft_; }

 private:
  std::wstring worker_;
  long long maxDownloads_;
  long long deadlineMs_;
  std::chrono::steady_clock::time_point deadline_;
  long long downloads_ = 0;
  long long iconsLeft_ = 0;
};
