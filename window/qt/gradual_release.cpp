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

void ReturnPagesGradually(void* data, std::size_t bytes) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (data == nullptr || pageSize <= 0) return;
  const auto page = static_cast<std::uintptr_t>(pageSize);
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  for (std::uintptr_t at = first; at < end; at += kSliceBytes) {
    const std::size_t length = std::min<std::uintptr_t>(kSliceBytes, end - at);
    // Refused (the pages are locked, say): they go back with the block.
    madvise(reinterpret_cast<void*>(at), length, MADV_DONTNEED);
  }
}

}  // namespace ledgerly
