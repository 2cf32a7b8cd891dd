#include "platform/posix/own_table.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ledgerly::posix {

namespace {

enum class Table { NotTried, Shared, Own };

thread_local Table threadTable = Table::NotTried;

// Made directly: the C library's declarations are missing or unusable from C++ in some versions.
int OpenProcess() { return static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0u)); }
int CopyFrom(int process, int descriptor) {
  return static_cast<int>(syscall(SYS_pidfd_getfd, process, descriptor, 0u));
}

// Whether the kernel gives this thread copies of descriptors of the process's table: the
// process's table is this thread's until it has one of its own, so its own pidfd is there.
bool ProcessTableCopiesAllowed() {
  const UniqueDescriptor process(OpenProcess());
  if (!process.Valid()) return false;
  const UniqueDescriptor copy(CopyFrom(process.Get(), process.Get()));
  return copy.Valid();
}

}  // namespace

bool GiveThreadItsOwnTable() {
  if (threadTable != Table::NotTried) return threadTable == Table::Own;
  threadTable = Table::Shared;
  // The leader's table is the one copies are taken from, so it keeps the shared one.
  if (gettid() == getpid() || !ProcessTableCopiesAllowed()) return false;
  // Nothing above 2 is copied, so the thread can keep no pipe end, device or folder of the
  // process open after the process closes it. Descriptors 0 to 2 stay: the program never closes
  // or replaces its own, so the copies hold nothing that would not be held anyway; a report
  // written from the thread still reaches standard error, and what the thread opens never takes
  // those numbers.
  if (close_range(3, ~0U, CLOSE_RANGE_UNSHARE) != 0) return false;
  threadTable = Table::Own;
  return true;
}

bool ThreadHasItsOwnTable() { return threadTable == Table::Own; }

void CloseInThreadTable(int descriptor) {
  // A thread with a table of its own closes by the bare system call: a tool that watches the C
  // library's close (ThreadSanitizer) takes one table for the whole process, and would take it
  // for a close of the same number in the process's table, used meanwhile by another thread.
  if (threadTable == Table::Own)
    syscall(SYS_close, descriptor);
  else
    close(descriptor);
}

UniqueDescriptor CopyFromProcessTable(int descriptor) {
  // A pidfd names the thread-group leader, whose table is the process's.
  const UniqueDescriptor process(OpenProcess());
  if (!process.Valid()) return {};
  return UniqueDescriptor(CopyFrom(process.Get(), descriptor));
}

}  // namespace ledgerly::posix
