#include "window/qt/page_move.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "window/qt/gradual_release.h"

namespace ledgerly {

namespace {

std::uintptr_t OffsetInPage(const void* at) {
  return reinterpret_cast<std::uintptr_t>(at) % PageSize();
}

}  // namespace

QByteArray ArrayLaidOutLike(const char* like, qsizetype size) {
  if (PageSize() == 0) return QByteArray(size, Qt::Uninitialized);
  QByteArray array(size + static_cast<qsizetype>(PageSize()), Qt::Uninitialized);
  const std::uintptr_t shift =
      (OffsetInPage(like) + PageSize() - OffsetInPage(array.constData())) % PageSize();
  // Removing from the front moves where the data begins, keeping the block.
  array.remove(0, static_cast<qsizetype>(shift));
  array.truncate(size);
  return array;
}

bool MovePages(char* to, char* from, std::size_t bytes) {
  if (PageSize() == 0 || OffsetInPage(to) != OffsetInPage(from)) return false;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(from);
  const auto [first, end] = WholePagesWithin(from, bytes);
  if (first >= end) return false;
  const std::size_t head = first - start;
  const std::size_t middle = end - first;
  // The source keeps its mapping, emptied: it may lie in the middle of the heap.
  if (mremap(from + head, middle, middle, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP,
             to + head) == MAP_FAILED)
    return false;
  std::memcpy(to, from, head);
  std::memcpy(to + head + middle, from + head + middle, bytes - head - middle);
  return true;
}

}  // namespace ledgerly
