// The bytes of one fuzz input, taken from the front as the target needs
// them. An exhausted input reads as zeros, so every input is a whole run and
// a short one ends in the target's ordinary, well-behaved choices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prncfg::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  std::size_t left() const { return empty() ? 0 : size_ - at_; }

  uint8_t Byte() { return empty() ? 0 : data_[at_++]; }
  uint16_t Uint16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t Uint32() { return Uint16() | static_cast<uint32_t>(Uint16()) << 16; }
  bool Flag() { return (Byte() & 1) != 0; }

  // Up to `count` bytes into `out`; returns how many there were.
  std::size_t Take(uint8_t* out, std::size_t count) {
    std::size_t n = 0;
    while (n < count && !empty()) out[n++] = data_[at_++];
    return n;
  }

  // Everything not yet taken.
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(data_) + at_, left());
    at_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace prncfg::fuzz
