// A worker thread of the framework. The subclass supplies Action, which runs
// once on a thread of its own after Run.
//
// Ownership: Run hands the object to the thread manager, also when it fails
// (it returns false then and the manager disposes of the object); the caller
// keeps no pointer and never deletes a started worker. An object that was
// never run belongs to its creator. The manager deletes a worker on its own
// thread as soon as Action returns (see ThreadManager.h), so the destructor
// runs on the worker's thread.
#pragma once

#include <atomic>
#include <string>

#include "win32/WinTypes.h"

class BaseThread {
 public:
  explicit BaseThread(const std::string& name);
  BaseThread(const BaseThread&) = delete;
  BaseThread& operator=(const BaseThread&) = delete;
  virtual ~BaseThread();                    // slot 0
  // True once a stop request came (ThreadManager::ExitThread).
  virtual bool CheckExit();                 // slot 1
  // Waits up to ms (INFINITE allowed) for a stop request; true when one came.
  virtual bool WaitExit(unsigned long ms);  // slot 2
  // The worker's body. An exception that leaves it is caught and logged.
  virtual int Action() = 0;                 // slot 3

  // Starts the thread once; false when it was already run or no thread could
  // be started.
  bool Run();
  const std::string& GetName() const;
  // Manual-reset event signalled by a stop request; owned by this object.
  HANDLE GetExitEvent() const;

  std::wstring deviceId;
  int taskId = 0;
  bool flag = false;

 private:
  friend class ThreadManager;
  void RequestStop();

  const std::string name_;
  const HANDLE exitEvent_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
};
