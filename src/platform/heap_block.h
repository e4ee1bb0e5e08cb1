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
  explicit HeapBlock(std::size_t size) noexcept
      : data_(static_cast<uint8_t*>(Allocate(size))), size_(data_ != nullptr ? size : 0) {}
  ~HeapBlock() { Release(data_); }

  HeapBlock(HeapBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  HeapBlock& operator=(HeapBlock&& other) noexcept {
    if (this != &other) {
      Release(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;

  explicit operator bool() const noexcept { return data_ != nullptr; }
  uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }

  // Releases the block now rather than at the end of the scope.
  void Reset() noexcept {
    Release(data_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace prncfg::platform
