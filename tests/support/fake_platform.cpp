// The test platform layer: allocations counted and refused on request, pauses
// counted instead of slept.
#include "fake_platform.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace prncfg::test {
namespace {

thread_local FakePlatform* currentPlatform = nullptr;

}  // namespace

FakePlatform::FakePlatform() : previous_(currentPlatform) { currentPlatform = this; }
FakePlatform::~FakePlatform() { currentPlatform = previous_; }

FakePlatform* FakePlatform::current() { return currentPlatform; }

bool FakePlatform::NextAllocationFails() {
  ++allocations_;
  return allocations_ == failAt_;
}

void FakePlatform::CountBlock(std::size_t size) {
  ++live_;
  if (size > largest_) largest_ = size;
}

}  // namespace prncfg::test

namespace prncfg::platform {

using test::FakePlatform;

void* Allocate(std::size_t size) noexcept {
  FakePlatform* fake = FakePlatform::current();
  if (fake != nullptr && fake->NextAllocationFails()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (fake != nullptr && block != nullptr) {
    fake->CountBlock(size);
    if (fake->fill() >= 0) std::memset(block, fake->fill(), size == 0 ? 1 : size);
  }
  return block;
}

void Release(void* block) noexcept {
  FakePlatform* fake = FakePlatform::current();
  if (fake != nullptr && block != nullptr) fake->CountRelease();
  std::free(block);
}

void PauseAfterBusy() noexcept {
  if (FakePlatform* fake = FakePlatform::current()) fake->CountPause();
}

}  // namespace prncfg::platform
