// Descriptor tables of their own for the threads that read folders. A thread that shares the
// process's table has the kernel count a reference to the file on every call that takes a
// descriptor; in a table of its own it does not. Such a thread reaches a descriptor opened in
// the process's table only through a copy of it.
#pragma once

#include "platform/posix/path.h"

namespace ledgerly::posix {

// Gives the calling thread a table of its own, holding copies of descriptors 0 to 2 and nothing
// else, where the kernel allows all it takes, and the thread is no thread-group leader; true
// once it has one, now or before. Otherwise, and from then on, it keeps the process's table.
bool GiveThreadItsOwnTable();

// The calling thread was given a table of its own.
bool ThreadHasItsOwnTable();

// Closes descriptor in the calling thread's table.
void CloseInThreadTable(int descriptor);

// A copy, in the calling thread's table, of descriptor as open in the process's table (the one
// the thread-group leader keeps); invalid with errno set when it cannot be had.
UniqueDescriptor CopyFromProcessTable(int descriptor);

}  // namespace ledgerly::posix
