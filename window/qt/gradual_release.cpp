#include "window/qt/gradual_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace ledgerly {

namespace {

// About a millisecond of the system's work each.
constexpr std::size_t kSliceBytes = std::size_t{8} << 20;

}  // namespace

std::uintptr_t PageSize() {
  static const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uintptr_t>(size) : 0;
}

WholePages WholePagesWithin(const void* data, std::size_t bytes) {
  const std::uintptr_t page = PageSize();
  if (data == nullptr || page == 0) return {};
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  return {(start + page - 1) / page * page, (start + bytes) / page * page};
}

void ReturnPagesGradually(void* data, std::size_t bytes) {
  const auto [first, end] = WholePagesWithin(data, bytes);
  for (std::uintptr_t at = first; at < end; at += kSliceBytes) {
    const std::size_t length = std::min<std::uintptr_t>(kSliceBytes, end - at);
    // Refused (the pages are locked, say): they go back with the block.
    madvise(reinterpret_cast<void*>(at), length, MADV_DONTNEED);
  }
}

}  // namespace ledgerly
