#include "framework/ThreadManager.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "framework/BaseThread.h"
#include "framework/LogHelper.h"

using ostrel_platform::MutexLock;

struct ThreadManager::Record {
  std::unique_ptr<BaseThread> thread;  // its name is fixed, so readable from any thread
  std::thread th;  // set under mutex_ by Start; detached by the thread itself
};

ThreadManager::ThreadManager() = default;

ThreadManager::~ThreadManager() {
  // The process-wide manager is never destroyed; another instance is.
  {
    MutexLock g(mutex_);
    for (auto& r : running_) r->thread->RequestStop();
  }
  WaitAll(INFINITE);
}

int ThreadManager::GetGUID() { return nextGuid_.fetch_add(1); }

bool ThreadManager::Start(BaseThread* thread) {
  std::unique_ptr<Record> failed;
  {
    MutexLock g(mutex_);
    failed = StartLocked(thread);
  }
  // Never ran: deleted here, on its launcher's thread, outside the lock.
  return failed == nullptr;
}

bool ThreadManager::StartReplacing(BaseThread* thread) {
  if (thread->started_.exchange(true)) return false;
  std::unique_ptr<Record> failed;
  {
    MutexLock g(mutex_);
    ExitThreadLocked(thread->GetName());
    failed = StartLocked(thread);
  }
  return failed == nullptr;
}

std::optional<int> ThreadManager::StartUnless(const std::string& name, bool (*isKind)(BaseThread*),
                                              const std::function<BaseThread*()>& make) {
  std::unique_ptr<Record> failed;
  {
    MutexLock g(mutex_);
    if (const std::optional<int> running = RunningTaskIdLocked(name, isKind)) return running;
    BaseThread* thread = make();
    if (thread == nullptr) return std::nullopt;
    thread->started_.store(true);
    failed = StartLocked(thread);
  }
  return std::nullopt;
}

std::unique_ptr<ThreadManager::Record> ThreadManager::StartLocked(BaseThread* thread) {
  auto record = std::make_unique<Record>();
  record->thread.reset(thread);
  Record* r = record.get();
  running_.push_back(std::move(record));
  try {
    // Under the lock, so Finish (which takes it) sees th set.
    r->th = std::thread(&ThreadManager::Body, this, r);
    ++live_;
    return nullptr;
  } catch (const std::system_error& e) {
    LogHelper::GetInstance()->Write(1, L"thread %S could not start: %S",
                                    r->thread->GetName().c_str(), e.what());
    record = std::move(running_.back());
    running_.pop_back();
    return record;
  }
}

void ThreadManager::Body(ThreadManager* self, Record* r) {
  try {
    r->thread->Action();
  } catch (const std::exception& e) {
    LogHelper::GetInstance()->Write(1, L"thread %S ended by an exception: %S",
                                    r->thread->GetName().c_str(), e.what());
  } catch (...) {
    LogHelper::GetInstance()->Write(1, L"thread %S ended by an unknown exception",
                                    r->thread->GetName().c_str());
  }
  self->Finish(r);
}

void ThreadManager::Finish(Record* r) {
  std::unique_ptr<Record> mine;
  {
    MutexLock g(mutex_);
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (it->get() == r) {
        mine = std::move(*it);
        running_.erase(it);
        break;
      }
    }
  }
  // No look-up finds it now, so no other thread reads the object.
  mine->th.detach();
  mine.reset();  // the worker's destructor, on its own thread
  MutexLock g(mutex_);
  --live_;
  allDone_.notify_all();
}

BaseThread* ThreadManager::GetThread(const std::string& name) {
  MutexLock g(mutex_);
  for (auto it = running_.rbegin(); it != running_.rend(); ++it)
    if ((*it)->thread->GetName() == name) return (*it)->thread.get();
  return nullptr;
}

std::optional<int> ThreadManager::RunningTaskId(const std::string& name,
                                                bool (*isKind)(BaseThread*)) {
  MutexLock g(mutex_);
  return RunningTaskIdLocked(name, isKind);
}

std::optional<int> ThreadManager::RunningTaskIdLocked(const std::string& name,
                                                      bool (*isKind)(BaseThread*)) {
  for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
    BaseThread* t = (*it)->thread.get();
    if (t->GetName() != name) continue;
    if (!isKind(t)) return std::nullopt;
    return t->taskId;
  }
  return std::nullopt;
}

void ThreadManager::ExitThread(const std::string& name) {
  MutexLock g(mutex_);
  ExitThreadLocked(name);
}

void ThreadManager::ExitThreadLocked(const std::string& name) {
  for (auto& r : running_)
    if (r->thread->GetName() == name) r->thread->RequestStop();
}

bool ThreadManager::WaitAll(DWORD timeoutMs) {
  MutexLock lock(mutex_);
  if (timeoutMs == INFINITE) {
    while (live_ != 0) lock.Wait(allDone_);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (live_ != 0)
      if (!lock.WaitUntil(allDone_, deadline)) break;
  }
  return live_ == 0;
}

size_t ThreadManager::RunningCount() const {
  MutexLock g(mutex_);
  return running_.size();
}
