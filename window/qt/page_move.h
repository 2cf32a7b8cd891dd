// Handing a large block's bytes to another block without copying them: the pages themselves
// change places, where both blocks lie alike within their pages.
#pragma once

#include <QByteArray>
#include <cstddef>

namespace ledgerly {

// An uninitialised array of `size` bytes whose data lies within its pages as `like` does, so
// that MoveBytes can move whole pages between the two; where it cannot be had, any array of
// that size.
QByteArray ArrayLaidOutLike(const char* like, qsizetype size);

// Puts the bytes of [from, from + bytes) at `to` by moving the pages wholly inside the range
// over, copying the bytes at either end; true when done. False, with nothing done, when the two
// ranges lie unalike within their pages or the system refuses. Afterwards `from`'s bytes are
// only to be freed, never read: moved pages come back as zeros.
bool MovePages(char* to, char* from, std::size_t bytes);

}  // namespace ledgerly
