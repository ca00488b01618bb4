// Small helpers shared by the fuzz harnesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// A deterministic stream of numbers taken from the front of the input.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  // What has not been taken.
  const uint8_t* Rest() const { return data_ + position_; }
  size_t RestSize() const { return size_ - position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Chunk sizes from a seed (xorshift), between 1 and `largest`.
class Chunks {
 public:
  Chunks(uint32_t seed, int32_t largest) : state_(seed | 1u), largest_(largest < 1 ? 1 : largest) {}
  int32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<int32_t>(state_ % static_cast<uint32_t>(largest_)) + 1;
  }

 private:
  uint32_t state_;
  int32_t largest_;
};

// Bytes widened one to a unit, or read as little-endian pairs, as the first
// byte chooses.
inline std::u16string WideText(Input* input) {
  bool pairs = (input->Byte() & 1) != 0;
  std::u16string text;
  const uint8_t* p = input->Rest();
  size_t n = input->RestSize();
  if (pairs) {
    for (size_t i = 0; i + 1 < n; i += 2) text += static_cast<char16_t>(p[i] | (p[i + 1] << 8));
  } else {
    for (size_t i = 0; i < n; ++i) text += static_cast<char16_t>(p[i]);
  }
  return text;
}

[[noreturn]] inline void Fail(const char* what) {
  __builtin_trap();
  (void)what;
}

}  // namespace fuzz
