// Lock annotations that clang's -Wthread-safety checks at compile time, and
// the two lock types that carry them.
//
// Shared state names its lock with GUARDED_BY; a function that expects the
// caller to hold a lock says REQUIRES. The macros are empty for a compiler
// without the attributes, so other builds only lose the checking.
//
// The standard library's std::mutex carries no annotations, so guarded state
// uses Mutex and MutexLock from here. The analysis does not look into lambda
// bodies with the enclosing function's locks, so a wait on a condition
// variable is written as a loop in the function that holds the MutexLock:
//
//   MutexLock lock(mutex_);
//   while (!ready_) lock.Wait(changed_);
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define OSTREL_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define OSTREL_THREAD_ATTRIBUTE(x)
#endif

// A type whose objects are locks (x names the kind in messages).
#define CAPABILITY(x) OSTREL_THREAD_ATTRIBUTE(capability(x))
// A type that holds a lock for its lifetime.
#define SCOPED_CAPABILITY OSTREL_THREAD_ATTRIBUTE(scoped_lockable)
// The member is read and written only with the lock held.
#define GUARDED_BY(x) OSTREL_THREAD_ATTRIBUTE(guarded_by(x))
// The caller holds the locks.
#define REQUIRES(...) OSTREL_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// The caller does not hold the locks (the function takes them).
#define EXCLUDES(...) OSTREL_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// The function takes / gives back the locks (no argument: the object itself).
#define ACQUIRE(...) OSTREL_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) OSTREL_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))

namespace ostrel_platform {

// A std::mutex the analysis knows about. Not recursive.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from construction to the end of the scope, and waits on
// condition variables with it.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // The lock is let go while blocked and held again on return. Wake-ups may
  // be spurious: the caller checks its condition in a loop.
  void Wait(std::condition_variable& cv) { cv.wait(lock_); }
  // False when the deadline passed (the condition may still have come true).
  template <typename Clock, typename Duration>
  bool WaitUntil(std::condition_variable& cv,
                 const std::chrono::time_point<Clock, Duration>& deadline) {
    return cv.wait_until(lock_, deadline) == std::cv_status::no_timeout;
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace ostrel_platform
