#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Annotations for clang's -Wthread-safety: a member marked TERNWICK_GUARDED_BY(m) may be
// touched only while `m` is held, and clang checks it at compile time. Other compilers
// ignore them.
#if defined(__clang__)
#define TERNWICK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TERNWICK_THREAD_ANNOTATION(x)
#endif
#define TERNWICK_CAPABILITY(x) TERNWICK_THREAD_ANNOTATION(capability(x))
#define TERNWICK_SCOPED_CAPABILITY TERNWICK_THREAD_ANNOTATION(scoped_lockable)
#define TERNWICK_GUARDED_BY(x) TERNWICK_THREAD_ANNOTATION(guarded_by(x))
#define TERNWICK_ACQUIRE(...) TERNWICK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define TERNWICK_RELEASE(...) TERNWICK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TERNWICK_REQUIRES(...) TERNWICK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define TERNWICK_EXCLUDES(...) TERNWICK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace ternwick {

// A mutex that clang's thread-safety analysis knows. Hold it through a TLock.
class TERNWICK_CAPABILITY("mutex") TMutex {
 public:
  TMutex() = default;
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

 private:
  friend class TLock;
  std::mutex mutex_;
};

// Holds a TMutex from its construction to its destruction, except between Unlock() and
// Lock(). Waits on a condition variable release the mutex while they wait and hold it
// again when they return; write the condition as a loop around Wait so that the
// analysis sees the guarded members read under the lock.
class TERNWICK_SCOPED_CAPABILITY TLock {
 public:
  explicit TLock(TMutex& mutex) TERNWICK_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~TLock() TERNWICK_RELEASE() {}
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

  void Unlock() TERNWICK_RELEASE() { lock_.unlock(); }
  void Lock() TERNWICK_ACQUIRE() { lock_.lock(); }

  // Waits until `changed` is notified (or wakes spuriously).
  void Wait(std::condition_variable& changed) { changed.wait(lock_); }

  // Waits until `changed` is notified or `timeout` passes.
  void WaitFor(std::condition_variable& changed, std::chrono::milliseconds timeout) {
    changed.wait_for(lock_, timeout);
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace ternwick
