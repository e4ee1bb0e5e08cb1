// The platform layer of the Windows DLL: the process heap and the system's
// sleep. Nothing here can throw or raise a signal.
#include <windows.h>

#include "platform/platform.h"

namespace prncfg::platform {

// Blocks never leave the library, so the process heap serves them directly.
// Without HEAP_GENERATE_EXCEPTIONS a failure is a null result, never a
// structured exception that could reach the host.
void* Allocate(std::size_t size) noexcept {
  return HeapAlloc(GetProcessHeap(), 0, size == 0 ? 1 : size);
}

void Release(void* block) noexcept {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

void PauseAfterBusy() noexcept { Sleep(500); }

}  // namespace prncfg::platform
