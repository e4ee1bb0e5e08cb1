// The library's only contact with the operating system: heap memory, the
// pause of a busy transmission, and the engine's lock. The shared library
// links os_platform.cpp (POSIX) or windows_platform.cpp; tests link a
// substitute that records pauses and can refuse allocations. The lock is the
// real one everywhere, tests included.
#pragma once

#include <cstddef>
#if !defined(_WIN32)
#include <mutex>
#endif

namespace prncfg::platform {

// Returns a block of `size` bytes, or null when memory cannot be obtained.
// Never throws. A size of 0 is treated as 1.
void* Allocate(std::size_t size) noexcept;

// Releases a block from Allocate; null is ignored.
void Release(void* block) noexcept;

// Blocks the calling thread for 500 milliseconds: the pause before a busy port
// is offered the rest of a command again.
void PauseAfterBusy() noexcept;

// The engine's mutual-exclusion lock, created with the engine and deleted with
// it. It guards only the progress callback and its context. lock() and
// unlock() keep the standard library's spelling so std::lock_guard takes it.
#if defined(_WIN32)
// A slim reader/writer lock of the system (windows_lock.cpp): one word, all
// bits zero while unlocked, so it needs no set-up and nothing to delete, and
// this header needs no system header.
class Lock {
 public:
  Lock() noexcept = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void lock() noexcept;
  void unlock() noexcept;

 private:
  void* word_ = nullptr;
};
#else
class Lock {
 public:
  void lock() noexcept { mutex_.lock(); }
  void unlock() noexcept { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};
#endif

}  // namespace prncfg::platform
