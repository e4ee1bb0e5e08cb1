// The platform layer of the shipped library: heap memory from the C runtime
// and the busy pause as a sleep of the calling thread.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/platform.h"

namespace prncfg::platform {

void* Allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void Release(void* block) noexcept { std::free(block); }

void PauseAfterBusy() noexcept { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

}  // namespace prncfg::platform
