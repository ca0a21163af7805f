/*
 * Serialises the holders of one path: the constructor waits on the path's registry entry, and the
 * destructor frees it and wakes the waiters.
 */
#include "install/PathLock.h"

#include "common/CFileOperation.h"

PathLock::Registry& PathLock::Shared() {
  static Registry* registry = new Registry();  // never destroyed: workers may outlive statics
  return *registry;
}

PathLock::PathLock(const std::wstring& path) : key_(CFileOperation::ToNativePath(path)) {
  Registry& r = Shared();
  ostrel_platform::MutexLock lock(r.mutex);
  // Counted before waiting, so a releasing holder cannot erase the entry a waiter still needs.
  ++r.entries[key_].users;
  while (r.entries[key_].held) lock.Wait(r.released);
  r.entries[key_].held = true;
}

PathLock::~PathLock() {
  Registry& r = Shared();
  {
    ostrel_platform::MutexLock lock(r.mutex);
    auto it = r.entries.find(key_);
    it->second.held = false;
    if (--it->second.users == 0) r.entries.erase(it);
  }
  // Wakes all, as the waiters for every path share this one condition.
  r.released.notify_all();
}

size_t PathLock::EntryCount() {
  Registry& r = Shared();
  ostrel_platform::MutexLock lock(r.mutex);
  return r.entries.size();
}
