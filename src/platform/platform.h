// The library's only contact with the operating system: heap memory, the
// pause of a busy transmission, and the engine's lock. The shared library
// links os_platform.cpp; tests link a substitute that records pauses and can
// refuse allocations.
#pragma once

#include <cstddef>
#include <mutex>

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
class Lock {
 public:
  void lock() noexcept { mutex_.lock(); }
  void unlock() noexcept { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

}  // namespace prncfg::platform
