// A substitute for the library's platform layer: pauses are recorded instead
// of slept, the Nth allocation can be made to fail, new blocks can be filled
// with a chosen byte, and every block handed out is counted until it is
// released. A FakePlatform object takes effect on the
// thread that creates it for as long as it lives; without one, allocation
// works normally and pauses return at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prncfg::test {

class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // Allocation number `n` (1 = the next one) and only it returns null; 0
  // turns failure off.
  void FailAllocation(int n) { failAt_ = n == 0 ? 0 : allocations_ + n; }

  // Every block handed out from now on starts as `fill` bytes, so that a test
  // can show that a result does not depend on what a fresh block held; -1
  // leaves new blocks as the allocator gives them.
  void FillNewBlocks(int fill) { fill_ = fill; }
  int fill() const { return fill_; }

  int pauses() const { return pauses_; }
  int allocations() const { return allocations_; }
  // Blocks handed out and not yet released.
  int liveBlocks() const { return live_; }
  std::size_t largestBlock() const { return largest_; }

  // Used by the platform functions.
  static FakePlatform* current();
  bool NextAllocationFails();
  void CountRelease() { --live_; }
  void CountPause() { ++pauses_; }
  void CountBlock(std::size_t size);

 private:
  FakePlatform* previous_;
  int allocations_ = 0;
  int failAt_ = 0;
  int fill_ = -1;
  int pauses_ = 0;
  int live_ = 0;
  std::size_t largest_ = 0;
};

}  // namespace prncfg::test
