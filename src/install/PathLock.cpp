#include "install/PathLock.h"

#include <chrono>

#include "common/CFileOperation.h"
#include "framework/BaseThread.h"

PathLock::Registry& PathLock::Shared() {
  static Registry* registry = new Registry();  // never destroyed: workers may outlive statics
  return *registry;
}

PathLock::PathLock(const std::wstring& path) : PathLock(path, nullptr) {}

PathLock::PathLock(const std::wstring& path, BaseThread* worker)
    : key_(CFileOperation::ToNativePath(path)) {
  Registry& r = Shared();
  bool gaveUp = false;
  {
    ostrel_platform::MutexLock lock(r.mutex);
    Entry& e = r.entries[key_];  // map nodes stay put while users > 0
    ++e.users;
    while (e.held) {
      if (worker == nullptr) {
        lock.Wait(r.released);
        continue;
      }
      // The stop request sets an event, not this condition: look at it now
      // and then.
      if (worker->CheckExit()) {
        gaveUp = true;
        break;
      }
      lock.WaitUntil(r.released,
                     std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopPollMs));
    }
    if (gaveUp) {
      if (--e.users == 0) r.entries.erase(key_);
    } else {
      e.held = true;
      held_ = true;
    }
  }
}

PathLock::~PathLock() {
  if (!held_) return;
  Registry& r = Shared();
  {
    ostrel_platform::MutexLock lock(r.mutex);
    auto it = r.entries.find(key_);
    it->second.held = false;
    if (--it->second.users == 0) r.entries.erase(it);
  }
  r.released.notify_all();
}

size_t PathLock::EntryCount() {
  Registry& r = Shared();
  ostrel_platform::MutexLock lock(r.mutex);
  return r.entries.size();
}
