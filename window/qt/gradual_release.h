// Giving a large block of memory back to the system without holding up the window's thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ledgerly {

// The system's page size; 0 where it cannot be told.
std::uintptr_t PageSize();

// The addresses of the first and past the last byte of the pages that lie wholly inside
// [data, data + bytes); first >= end when none does, or the page size is not known.
struct WholePages {
  std::uintptr_t first = 0;
  std::uintptr_t end = 0;
};
WholePages WholePagesWithin(const void* data, std::size_t bytes);

// Hands the memory pages that lie wholly inside [data, data + bytes) back to the system, a
// slice at a time. Hundreds of megabytes given back in one call (as freeing the block does)
// hold the process's memory map for tens of milliseconds, and a thread that maps memory
// meanwhile (the window's, at its next large allocation) waits as long; slice by slice, it
// waits for one slice at most, and the block's own freeing afterwards has little left to do.
// Call it on a thread of its own, on memory that is only freed afterwards, never read.
void ReturnPagesGradually(void* data, std::size_t bytes);

}  // namespace ledgerly
