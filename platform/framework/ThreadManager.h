// Owns every started BaseThread.
//
// A thread is known by name from Run until its Action returns. Then, on its
// own thread, it leaves the table under the manager's lock, its object is
// deleted (outside the lock: a worker's destructor may call into the
// framework) and its thread detaches; no other caller ever joins or deletes
// it. Look-ups that read a running worker (RunningTaskIdOf, ExitThread) do so
// under the lock, where its object cannot be deleted. Thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <optional>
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
  // The most recently started running thread of that name, or null. The
  // pointer is valid only while that thread runs: once its Action returns,
  // its object is deleted on its own thread. Only for a caller that knows the
  // thread cannot end meanwhile (a test holding the worker at a gate); code
  // that reads a running worker uses RunningTaskIdOf.
  BaseThread* GetThread(const std::string& name);
  // When the most recently started running thread of that name is a W: its
  // BaseThread::taskId, read under the manager's lock; otherwise nothing.
  template <class W>
  std::optional<int> RunningTaskIdOf(const std::string& name) {
    return RunningTaskId(name, [](BaseThread* t) { return dynamic_cast<W*>(t) != nullptr; });
  }
  // Sets the stop request of every thread of that name running now and
  // signals its exit event; threads started later are not touched.
  void ExitThread(const std::string& name);
  // Waits until every started thread has finished: its Action returned and
  // its object was deleted. False when the time-out came first.
  bool WaitAll(DWORD timeoutMs);
  // Threads whose Action has not returned.
  size_t RunningCount() const;

 private:
  friend class BaseThread;
  struct Record;
  bool Start(BaseThread* thread);
  void Finish(Record* record) EXCLUDES(mutex_);
  std::optional<int> RunningTaskId(const std::string& name, bool (*isKind)(BaseThread*))
      EXCLUDES(mutex_);
  static void Body(ThreadManager* self, Record* record);

  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable allDone_;  // a thread finished
  std::list<std::unique_ptr<Record>> running_ GUARDED_BY(mutex_);  // start order
  size_t live_ GUARDED_BY(mutex_) = 0;  // started and not yet deleted
  std::atomic<int> nextGuid_{1};
};
