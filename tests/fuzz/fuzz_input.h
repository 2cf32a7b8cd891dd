// Takes typed values from the front of a fuzzer's input; once the input runs out every value is
// zero or empty, so that each input means something.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ledgerly::fuzz {

// Fails the run with a message; libFuzzer keeps the input that did it.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

#define LEDGERLY_CHECK(condition, detail)                         \
  do {                                                            \
    if (!(condition)) ::ledgerly::fuzz::Fail(#condition, detail); \
  } while (false)

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint64_t TakeU64() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | TakeByte();
    return value;
  }
  std::int64_t TakeI64() { return static_cast<std::int64_t>(TakeU64()); }
  std::int32_t TakeI32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | TakeByte();
    return static_cast<std::int32_t>(value);
  }
  std::uint8_t TakeByte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // A text of up to maxSize bytes, its length taken first.
  std::string TakeText(std::size_t maxSize) {
    const std::size_t length = std::min<std::size_t>(TakeByte() | TakeByte() << 8, maxSize);
    const std::size_t taken = std::min(length, size_);
    std::string text(reinterpret_cast<const char*>(data_), taken);
    data_ += taken;
    size_ -= taken;
    return text;
  }
  std::string_view Rest() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace ledgerly::fuzz
