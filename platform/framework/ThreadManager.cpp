#include "framework/ThreadManager.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#include "framework/BaseThread.h"
#include "framework/LogHelper.h"
#include "win32/Settings.h"

using ostrel_platform::MutexLock;

struct ThreadManager::Record {
  std::unique_ptr<BaseThread> thread;  // its name is fixed, so readable from any thread
  std::thread th;  // set under mutex_ by Start, joined by ReapExpired
  // Guarded by the manager's mutex_ (not annotated: a record cannot name it).
  std::chrono::steady_clock::time_point retiredAt;
};

ThreadManager::ThreadManager() = default;

ThreadManager::~ThreadManager() {
  // The process-wide manager is never destroyed; an instance of a test is.
  {
    MutexLock g(mutex_);
    for (auto& r : running_) r->thread->RequestStop();
  }
  WaitAll(INFINITE);
  ReapExpired(true);
}

int ThreadManager::GetGUID() { return nextGuid_.fetch_add(1); }

bool ThreadManager::Start(BaseThread* thread) {
  auto record = std::make_unique<Record>();
  record->thread.reset(thread);
  Record* r = record.get();
  ReapExpired(false);
  MutexLock g(mutex_);
  running_.push_back(std::move(record));
  try {
    // Under the lock, so Finished (which takes it) sees th set.
    r->th = std::thread(&ThreadManager::Body, this, r);
  } catch (const std::system_error& e) {
    LogHelper::GetInstance()->Write(1, L"thread %S could not start: %S",
                                    r->thread->GetName().c_str(), e.what());
    r->retiredAt = std::chrono::steady_clock::now();
    retired_.splice(retired_.end(), running_, std::prev(running_.end()));
    allDone_.notify_all();
    return false;
  }
  return true;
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
  self->Finished(r);
}

void ThreadManager::Finished(Record* r) {
  MutexLock g(mutex_);
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->get() == r) {
      r->retiredAt = std::chrono::steady_clock::now();
      retired_.splice(retired_.end(), running_, it);
      break;
    }
  }
  allDone_.notify_all();
}

void ThreadManager::ReapExpired(bool all) {
  // A caller reads a GetThread pointer at once; a second is far more than
  // that takes, so shorter settings are raised to it.
  const auto grace = std::chrono::milliseconds(
      std::max<long long>(ostrel_platform::GetSettingInt(L"Framework.ThreadRetireMs", 5000), 1000));
  const auto now = std::chrono::steady_clock::now();
  std::list<std::unique_ptr<Record>> done;
  {
    MutexLock g(mutex_);
    for (auto it = retired_.begin(); it != retired_.end();) {
      auto next = std::next(it);
      if (all || now - (*it)->retiredAt >= grace) done.splice(done.end(), retired_, it);
      it = next;
    }
  }
  // Outside the lock: a worker's destructor may call into the framework.
  for (auto& r : done) {
    if (r->th.joinable()) {
      if (r->th.get_id() == std::this_thread::get_id())
        r->th.detach();
      else
        r->th.join();
    }
  }
  done.clear();
}

BaseThread* ThreadManager::GetThread(const std::string& name) {
  ReapExpired(false);
  MutexLock g(mutex_);
  for (auto it = running_.rbegin(); it != running_.rend(); ++it)
    if ((*it)->thread->GetName() == name) return (*it)->thread.get();
  return nullptr;
}

void ThreadManager::ExitThread(const std::string& name) {
  MutexLock g(mutex_);
  for (auto& r : running_)
    if (r->thread->GetName() == name) r->thread->RequestStop();
}

bool ThreadManager::WaitAll(DWORD timeoutMs) {
  bool ok;
  {
    MutexLock lock(mutex_);
    if (timeoutMs == INFINITE) {
      while (!running_.empty()) lock.Wait(allDone_);
    } else {
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (!running_.empty())
        if (!lock.WaitUntil(allDone_, deadline)) break;
    }
    ok = running_.empty();
  }
  ReapExpired(false);
  return ok;
}

size_t ThreadManager::RunningCount() const {
  MutexLock g(mutex_);
  return running_.size();
}

void ThreadManager::PurgeRetired() { ReapExpired(true); }

size_t ThreadManager::RetiredCount() const {
  MutexLock g(mutex_);
  return retired_.size();
}
