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
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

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
  // The look-up and the start in one step under the manager's lock, so of
  // callers racing on one name exactly one starts a worker: when the most
  // recently started running thread of that name is a W, its taskId, and
  // make is not called. Otherwise make() builds the worker (still under the
  // lock: it must not call the manager) and it is started as by Run; the
  // result is then empty (also when make gave null or no thread started).
  template <class W, class Make>
  std::optional<int> StartUnlessRunning(const std::string& name, Make&& make) {
    static_assert(std::is_base_of_v<BaseThread, W>, "a worker is a BaseThread");
    return StartUnless(
        name, [](BaseThread* t) { return dynamic_cast<W*>(t) != nullptr; },
        [&]() -> BaseThread* { return make(); });
  }
  // Sets the stop request of every thread of that name running now and
  // signals its exit event; threads started later are not touched.
  void ExitThread(const std::string& name);
  // ExitThread for the thread's name and the start of the thread (as by
  // Run) in one acquisition of the lock, without waiting for the stopped
  // ones to end: of callers racing on one name, only the worker registered
  // last is left without a stop request. Ownership and result as Run.
  bool StartReplacing(BaseThread* thread);
  // Waits until every started thread has finished: its Action returned and
  // its object was deleted. False when the time-out came first.
  bool WaitAll(DWORD timeoutMs);
  // Threads whose Action has not returned.
  size_t RunningCount() const;

 private:
  friend class BaseThread;
  struct Record;
  bool Start(BaseThread* thread) EXCLUDES(mutex_);
  // Registers and starts the thread; on failure gives its record back, to be
  // deleted by the caller outside the lock.
  std::unique_ptr<Record> StartLocked(BaseThread* thread) REQUIRES(mutex_);
  std::optional<int> StartUnless(const std::string& name, bool (*isKind)(BaseThread*),
                                 const std::function<BaseThread*()>& make) EXCLUDES(mutex_);
  void Finish(Record* record) EXCLUDES(mutex_);
  std::optional<int> RunningTaskId(const std::string& name, bool (*isKind)(BaseThread*))
      EXCLUDES(mutex_);
  std::optional<int> RunningTaskIdLocked(const std::string& name, bool (*isKind)(BaseThread*))
      REQUIRES(mutex_);
  void ExitThreadLocked(const std::string& name) REQUIRES(mutex_);
  static void Body(ThreadManager* self, Record* record);

  mutable ostrel_platform::Mutex mutex_;
  std::condition_variable allDone_;  // a thread finished
  std::list<std::unique_ptr<Record>> running_ GUARDED_BY(mutex_);  // start order
  size_t live_ GUARDED_BY(mutex_) = 0;  // started and not yet deleted
  std::atomic<int> nextGuid_{1};
};
