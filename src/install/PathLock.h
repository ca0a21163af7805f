// One process-wide lock per file path, shared by the add-on workers, so that
// workers for the same package never delete, write or unpack it under each
// other. Paths are compared in their byte form (CFileOperation::ToNativePath),
// so "a\b" and "a/b" name one lock.
//
// This is the one lock of the module that may be held across web requests:
// a worker holds it from a currency check of a file through the file's
// download, each request bounded by the stall limit ("Net.StallTimeoutMs")
// and the whole-transfer limit ("Net.TransferLimitMs"), so that the decision
// to reuse or fetch the file cannot go stale. Hold it over file work and
// those requests only, never over a wait for another party (the host's
// download centre). Not recursive: a thread that holds the lock of a path
// must not take it again.
//
// A worker that passes itself waits only until its stop request comes: then
// it gives up and does not hold the lock (held() false); its caller treats
// that as a failure to get the file. The stop is noticed within
// kStopPollMs.
//
// Thread-safe. A path's entry lives while a holder or a waiter needs it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <string>

#include "win32/ThreadAnnotations.h"

class BaseThread;

class PathLock {
 public:
  // How often a waiting worker looks at its stop request.
  static constexpr int kStopPollMs = 50;

  // Blocks until no other holder has the path, then holds it.
  explicit PathLock(const std::wstring& path);
  // As above, but a stop request of `worker` ends the wait without the lock.
  // A free path is taken even after a stop. A null worker waits as above.
  PathLock(const std::wstring& path, BaseThread* worker);
  ~PathLock();
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

  // True when this object holds the path (always, for the one-argument form).
  bool held() const { return held_; }

  // Paths held or waited for now, for tests.
  static size_t EntryCount();

 private:
  struct Entry {
    bool held = false;
    size_t users = 0;  // the holder and the waiters
  };
  struct Registry {
    ostrel_platform::Mutex mutex;
    std::condition_variable released;  // a path was let go
    std::map<std::string, Entry> entries GUARDED_BY(mutex);
  };
  static Registry& Shared();

  const std::string key_;
  bool held_ = false;
};
