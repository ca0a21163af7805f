#include "framework/ThreadManager.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <system_error>
#include <thread>

#include "framework/BaseThread.h"
#include "framework/LogHelper.h"
#include "win32/Settings.h"
#include "win32/WinInet.h"

using ostrel_platform::MutexLock;

struct ThreadManager::Record {
  std::unique_ptr<BaseThread> thread;  // its name is fixed, so readable from any thread
};

// One framework thread. While it runs a worker only that thread touches it;
// while parked it is in parked_, and job and end are set under mutex_.
struct ThreadManager::Slot {
  std::thread th;  // set under mutex_ by StartLocked
  std::condition_variable wake;  // a job was handed over, or end was set
  Record* job = nullptr;
  bool end = false;  // EndParked took it: it returns, and EndParked joins and deletes it
};

namespace {

constexpr long long kDefaultMaxIdle = 16;
constexpr long long kDefaultIdleMs = 30000;

// The managers alive, so the library's shutdown can end their parked threads.
struct Managers {
  ostrel_platform::Mutex mutex;
  std::set<ThreadManager*> all GUARDED_BY(mutex);
};

Managers& AllManagers() {
  // Never destroyed: managers may be made or destroyed during static destruction.
  static Managers* managers = new Managers;
  return *managers;
}

// Static destruction of the framework library (its unloading, or the
// process's exit) ends the parked threads of every manager.
struct EndParkedAtShutdown {
  ~EndParkedAtShutdown() {
    std::vector<ThreadManager*> managers;
    {
      MutexLock g(AllManagers().mutex);
      managers.assign(AllManagers().all.begin(), AllManagers().all.end());
    }
    for (ThreadManager* m : managers) m->EndParked();
  }
} endParkedAtShutdown;

}  // namespace

ThreadManager::ThreadManager() {
  MutexLock g(AllManagers().mutex);
  AllManagers().all.insert(this);
}

ThreadManager::~ThreadManager() {
  // The process-wide manager is never destroyed; another instance is.
  {
    MutexLock g(AllManagers().mutex);
    AllManagers().all.erase(this);
  }
  {
    MutexLock g(mutex_);
    for (auto& r : running_) r->thread->RequestStop();
  }
  WaitAll(INFINITE);
  // Every thread has parked or ended in the step that deleted its worker.
  EndParked();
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
  if (!parked_.empty()) {
    Slot* slot = parked_.back();
    parked_.pop_back();
    slot->job = r;
    slot->wake.notify_one();
    ++live_;
    return nullptr;
  }
  auto slot = std::make_unique<Slot>();
  try {
    // Under the lock, so the thread (which takes it before it ends) sees th set.
    slot->th = std::thread(&ThreadManager::Loop, this, slot.get(), r);
    slot.release();  // the thread's own from here
    ++live_;
    ++startedThreads_;
    return nullptr;
  } catch (const std::system_error& e) {
    LogHelper::GetInstance()->Write(1, L"thread %S could not start: %S",
                                    r->thread->GetName().c_str(), e.what());
    record = std::move(running_.back());
    running_.pop_back();
    return record;
  }
}

void ThreadManager::Loop(ThreadManager* self, Slot* slot, Record* first) {
  for (Record* r = first; r != nullptr;) r = self->RunAndPark(slot, r);
}

ThreadManager::Record* ThreadManager::RunAndPark(Slot* slot, Record* r) {
  try {
    r->thread->Action();
  } catch (const std::exception& e) {
    LogHelper::GetInstance()->Write(1, L"thread %S ended by an exception: %S",
                                    r->thread->GetName().c_str(), e.what());
  } catch (...) {
    LogHelper::GetInstance()->Write(1, L"thread %S ended by an unknown exception",
                                    r->thread->GetName().c_str());
  }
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
  mine.reset();  // the worker's destructor, on its own thread
  // Nothing of this worker reaches the next one on this thread.
  SetLastError(ERROR_SUCCESS);
  const long long maxIdle = ostrel_platform::GetSettingInt(L"Threads.MaxIdle", kDefaultMaxIdle);
  long long idleMs = ostrel_platform::GetSettingInt(L"Threads.IdleMs", kDefaultIdleMs);
  if (idleMs <= 0) idleMs = kDefaultIdleMs;

  MutexLock lock(mutex_);
  --live_;
  allDone_.notify_all();
  // Parking in the same step as the count, so once WaitAll has seen no
  // worker every thread has parked or is ending.
  bool park = !ending_ && static_cast<long long>(parked_.size()) < std::max(maxIdle, 0LL);
  if (park) {
    parked_.push_back(slot);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs);
    while (slot->job == nullptr && !slot->end) {
      if (!lock.WaitUntil(slot->wake, deadline) && slot->job == nullptr && !slot->end) {
        // Idle too long: leave the park.
        parked_.erase(std::find(parked_.begin(), parked_.end(), slot));
        park = false;
        break;
      }
    }
    if (slot->end) return nullptr;  // EndParked joins and deletes this slot
    if (park) {
      Record* next = slot->job;
      slot->job = nullptr;
      return next;
    }
  }
  // This thread ends by itself: nobody joins it.
  slot->th.detach();
  delete slot;
  return nullptr;
}

void ThreadManager::EndParked() {
  std::vector<Slot*> ending;
  {
    MutexLock g(mutex_);
    ending_ = true;
    ending.swap(parked_);
    for (Slot* slot : ending) {
      slot->end = true;
      slot->wake.notify_one();
    }
  }
  for (Slot* slot : ending) {
    slot->th.join();
    delete slot;
  }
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

size_t ThreadManager::ParkedCount() const {
  MutexLock g(mutex_);
  return parked_.size();
}

size_t ThreadManager::StartedThreadCount() const {
  MutexLock g(mutex_);
  return startedThreads_;
}
