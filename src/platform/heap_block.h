// An owner of one platform heap block that releases it when it goes out of
// scope, so every return path of an operation gives its buffers back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/platform.h"

namespace prncfg::platform {

class HeapBlock {
 public:
  HeapBlock() = default;
  explicit HeapBlock(std::size_t size) noexcept : data_(static_cast<uint8_t*>(Allocate(size))) {}
  ~HeapBlock() { Release(data_); }

  HeapBlock(HeapBlock&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
  HeapBlock& operator=(HeapBlock&& other) noexcept {
    if (this != &other) {
      Release(data_);
      data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
  }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;

  explicit operator bool() const noexcept { return data_ != nullptr; }
  uint8_t* Data() const noexcept { return data_; }

  // Releases the block now rather than at the end of the scope.
  void Reset() noexcept {
    Release(data_);
    data_ = nullptr;
  }

 private:
  uint8_t* data_ = nullptr;
};

}  // namespace prncfg::platform
