// Owns every started BaseThread.
//
// A thread is known by name from Run until its Action returns. Then it is
// retired: kept (not deleted) for a grace period, setting
// "Framework.ThreadRetireMs" (default 5000, at least 1000), so that a pointer a caller got
// from GetThread stays valid while it is used; retired threads are joined and
// deleted by later calls into the manager, on the calling thread and outside
// the manager's lock. Thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "win32/ThreadAnnotations.h"
#include "win32/WinTypes.h"

class BaseThread;

class ThreadManager {
 public:
  ThreadManager();
  ~ThreadManager();
  ThreadManager(const ThreadManager&) = delete;
  ThreadManager& operator=(const ThreadManager&) = delete;

  // A new task id, unique in the process (positive, increasing).
  int GetGUID();
  // The most recently started running thread of that name, or null.
  BaseThread* GetThread(const std::string& name);
  // Sets the stop request of every thread of that name running now and
  // signals its exit event; threads started later are not touched.
  void ExitThread(const std::string& name);
  // Waits until no thread runs; false when the time-out came first.
  bool WaitAll(DWORD timeoutMs);
  size_t RunningCount() const;
  // Joins and deletes every retired thread now, whatever its grace period.
  // Only for a caller that knows no GetThread pointer is in use (a host at
  // shutdown, tests after WaitAll).
  void PurgeRetired();
  size_t RetiredCount() const;

 private:
  friend class BaseThread;
  struct Record;
  bool Start(BaseThread* thread);
  void Finished(Record* record);
  void ReapExpired(bool all) EXCLUDES(mutex_);
  static void Body(ThreadManager* self, Record* record);

  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable allDone_;  // a thread finished
  std::list<std::unique_ptr<Record>> running_ GUARDED_BY(mutex_);  // start order
  std::list<std::unique_ptr<Record>> retired_ GUARDED_BY(mutex_);  // finish order
  std::atomic<int> nextGuid_{1};
};
