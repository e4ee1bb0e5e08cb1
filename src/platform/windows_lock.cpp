// The engine's lock on Windows: a slim reader/writer lock taken exclusively.
// Built with the engine itself, so the tests run the same lock as the DLL.
#include <windows.h>

#include "platform/platform.h"

namespace prncfg::platform {
namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && alignof(SRWLOCK) == alignof(void*),
              "Lock keeps an SRWLOCK in one pointer-sized word");

// The all-zero word that Lock starts with is SRWLOCK_INIT.
PSRWLOCK SrwLockIn(void** word) noexcept { return reinterpret_cast<PSRWLOCK>(word); }

}  // namespace

void Lock::lock() noexcept { AcquireSRWLockExclusive(SrwLockIn(&word_)); }

void Lock::unlock() noexcept { ReleaseSRWLockExclusive(SrwLockIn(&word_)); }

}  // namespace prncfg::platform
