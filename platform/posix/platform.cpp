#include "platform/posix/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/posix/own_table.h"

namespace ledgerly {

namespace {

std::error_code SystemError(int error) { return {error, std::system_category()}; }

constexpr std::size_t kReadBufferSize = 32768;
static_assert(alignof(dirent64) <= alignof(std::uint64_t));

// The buffer the folder reads of one thread fill, one for the thread's lifetime.
std::uint64_t* ThreadReadBuffer() {
  thread_local const std::unique_ptr<std::uint64_t[]> buffer =
      std::make_unique_for_overwrite<std::uint64_t[]>(kReadBufferSize / sizeof(std::uint64_t));
  return buffer.get();
}

// What the listing shows of a file: its size and its creation time.
constexpr unsigned kFileValues = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

// Looks name up in the open folder, a link itself and never its target; gives 0, or the
// system's code for why it cannot be.
int StatAt(int folder, const char* name, unsigned mask, struct statx& status) {
  return statx(folder, name, AT_SYMLINK_NOFOLLOW, mask, &status) == 0 ? 0 : errno;
}

void RecordFile(FolderEntry& entry, const struct statx& status) {
  entry.lookedUp = true;
  entry.size = status.stx_size;
  // The birth time where the file system records one, else the modification time.
  entry.creationSeconds =
      (status.stx_mask & STATX_BTIME) ? status.stx_btime.tv_sec : status.stx_mtime.tv_sec;
}

// Adds the entry found in the open folder to reading, looked up once at most.
void TakeEntry(int folder, const dirent64& found, bool lookUpFiles, FolderReading& reading) {
  const std::string_view name(found.d_name);
  if (name == "." || name == "..") return;
  struct statx status;
  bool stated = false;
  int failure = 0;
  bool isFolder = found.d_type == DT_DIR;
  if (found.d_type == DT_UNKNOWN) {
    // The file system gives no types: the one lookup tells the type too.
    failure = StatAt(folder, found.d_name, lookUpFiles ? kFileValues : STATX_TYPE, status);
    stated = failure == 0;
    isFolder = stated && S_ISDIR(status.stx_mode);
  } else if (lookUpFiles && !isFolder) {
    failure = StatAt(folder, found.d_name, kFileValues, status);
    stated = failure == 0;
  }
  FolderEntry& entry = reading.Add(name, isFolder);
  if (lookUpFiles && !isFolder && stated) RecordFile(entry, status);
  // A file that went since the folder was read keeps its line with blank parts, as any other
  // that cannot be looked up; only this one is no failure of the reading. In /proc a file of a
  // process that has ended since says so with ESRCH.
  if (failure != 0 && failure != ENOENT && failure != ESRCH)
    reading.unreadEntries.push_back({std::string(name), SystemError(failure)});
}

// Room in reading for the records of the first read buffer, filled bytes of it: the entries and
// names of a folder that fits are then allocated once rather than grown by doubling; a larger
// one grows as it must from there.
void ReserveForRecords(const std::uint64_t* buffer, std::size_t filled, FolderReading& reading) {
  std::size_t records = 0;
  std::size_t nameBytes = 0;
  for (std::size_t at = 0; at < filled;) {
    const auto* found =
        reinterpret_cast<const dirent64*>(reinterpret_cast<const char*>(buffer) + at);
    at += found->d_reclen;
    ++records;
    nameBytes += std::char_traits<char>::length(found->d_name);
  }
  reading.entries.reserve(records);
  reading.names.reserve(nameBytes);
}

// The part of path below start (ending in '/'); nothing when path does not lie below it.
std::optional<std::string_view> PathBelow(std::string_view start, std::string_view path) {
  if (start.empty() || path.size() <= start.size() || !path.starts_with(start)) return std::nullopt;
  std::string_view relative = path.substr(start.size());
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  if (relative.empty()) return std::nullopt;
  return relative;
}

// Advises the whole pages inside the memory from data on, size bytes: the pages at its ends may
// hold other data. Advice the system does not take costs nothing.
void AdviseWholePages(char* data, std::size_t size, int advice) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + size) / page * page;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, advice);
}

// A reader's copy, in its own table, of what it needs of the entry it reads: taken at its first
// reading of the entry, let go when the entry changes or the thread stops reading. The thread
// never holds the entry itself: were it the last to let it go, the entry's descriptor would be
// closed in the wrong table, and stay open in the process's.
struct ReaderCopy {
  std::uint64_t entry = 0;  // whose copy; 0 for none
  std::string path;
  posix::UniqueDescriptor folder;
  int error = 0;
};

thread_local ReaderCopy readerCopy;

std::atomic<std::uint64_t> lastEntryId = 0;

}  // namespace

PosixPlatform::PosixPlatform(std::string labelLinks, BelowStart belowStart)
    : labelLinks_(std::move(labelLinks)), belowStart_(belowStart) {}

PosixPlatform::~PosixPlatform() { WaitUntilUnused(); }

void PosixPlatform::BeginEntry(std::string_view startFolder) {
  const std::uint64_t ticket = entry_.Claim();
  const std::string_view start = posix::TrimTrailingSlashes(startFolder);
  auto entry = std::make_shared<EntryStart>();
  entry->id = ++lastEntryId;
  entry->path.assign(start);
  if (!entry->path.empty() && entry->path.back() != '/') entry->path += '/';
  // The start folder is the user's choice and is followed when it is a link; everything the
  // walk finds below it is reached from this descriptor, whatever later happens to the path.
  entry->folder =
      posix::OpenPath(start.empty() ? std::string_view(".") : start, O_PATH | O_DIRECTORY);
  entry->error = entry->folder.Valid() ? 0 : errno;
  entry_.Install(ticket, std::move(entry));
}

void PosixPlatform::EndEntry() { entry_.Clear(); }

void PosixPlatform::ReaderBegins() { posix::GiveThreadItsOwnTable(); }

void PosixPlatform::ReaderEnds() { readerCopy = {}; }

PosixPlatform::SharedEntry PosixPlatform::CurrentEntry() const { return entry_.Current(); }

std::optional<PosixPlatform::ReachedStart> PosixPlatform::Reach(SharedEntry& entry) const {
  if (!posix::ThreadHasItsOwnTable()) {
    entry = CurrentEntry();
    if (!entry) return std::nullopt;
    return ReachedStart{entry->path, entry->folder.Get(), entry->error};
  }
  // The entry's start descriptor was opened in the process's table (by whichever thread began
  // the entry, none of which has a table of its own), and stays open there while the slot holds
  // the entry: the copy is of that very folder, whatever its path names by now.
  const bool inProgress = entry_.WithCurrent([](const EntryStart* current) {
    if (current == nullptr) return false;
    if (readerCopy.entry != current->id) {
      readerCopy = {};
      readerCopy.entry = current->id;
      readerCopy.path = current->path;
      if (current->folder.Valid()) {
        readerCopy.folder = posix::CopyFromProcessTable(current->folder.Get());
        readerCopy.error = readerCopy.folder.Valid() ? 0 : errno;
      } else {
        readerCopy.error = current->error;
      }
    }
    return true;
  });
  if (!inProgress) return std::nullopt;
  return ReachedStart{readerCopy.path, readerCopy.folder.Get(), readerCopy.error};
}

posix::UniqueDescriptor PosixPlatform::ReopenStart(const ReachedStart& start, int access) {
  if (start.folder < 0) {
    errno = start.error;
    return {};
  }
  return posix::UniqueDescriptor(openat(start.folder, ".", access | O_DIRECTORY | O_CLOEXEC));
}

posix::UniqueDescriptor PosixPlatform::OpenBelowStart(const ReachedStart& start,
                                                      std::string_view relative, int access) {
  if (start.folder < 0) {
    errno = start.error;
    return {};
  }
  const int flags = access | O_DIRECTORY;
  if (belowStart_ == BelowStart::KernelWhereItCan &&
      !kernelRefusedBeneath_.load(std::memory_order_relaxed)) {
    posix::UniqueDescriptor descriptor = posix::OpenBeneathByKernel(start.folder, relative, flags);
    if (descriptor.Valid() || (errno != ENOSYS && errno != EPERM)) return descriptor;
    kernelRefusedBeneath_.store(true, std::memory_order_relaxed);
  }
  return posix::OpenBeneathByComponents(start.folder, relative, flags);
}

posix::UniqueDescriptor PosixPlatform::OpenFolder(const ReachedStart* start,
                                                  std::string_view folder, int access) {
  const std::string_view path = posix::TrimTrailingSlashes(folder);
  if (path.empty()) {
    errno = ENOENT;
    return {};
  }
  // The walk names only folders it has read as directories: a link found on the way to one
  // replaced a folder after it was read, and is not entered. The start folder itself is read
  // through the descriptor opened for it too, whatever its path names by now.
  if (start != nullptr) {
    if (path == posix::TrimTrailingSlashes(start->path)) return ReopenStart(*start, access);
    if (const std::optional<std::string_view> relative = PathBelow(start->path, path))
      return OpenBelowStart(*start, *relative, access);
  }
  return posix::OpenPath(path, access | O_DIRECTORY);
}

bool PosixPlatform::NamesNoFolder(const ReachedStart* start, std::string_view folder) {
  const std::string_view path = posix::TrimTrailingSlashes(folder);
  if (path.empty() || path == "/") return false;
  // Looked up in the folder that holds it, which also reaches paths too long for one call.
  const std::size_t slash = path.rfind('/');
  posix::UniqueDescriptor parent;
  if (slash != std::string_view::npos) {
    parent = OpenFolder(start, slash == 0 ? std::string_view("/") : path.substr(0, slash), O_PATH);
    if (!parent.Valid()) return false;
  }
  const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  struct stat status;
  return fstatat(parent.Valid() ? parent.Get() : AT_FDCWD, name.c_str(), &status,
                 AT_SYMLINK_NOFOLLOW) == 0 &&
         !S_ISDIR(status.st_mode);
}

FolderReading PosixPlatform::ReadFolder(std::string_view folder, bool lookUpFiles,
                                        const std::atomic<bool>& stop) {
  FolderReading reading;
  SharedEntry entry;
  const std::optional<ReachedStart> start = Reach(entry);
  const ReachedStart* const reached = start ? &*start : nullptr;
  const posix::UniqueDescriptor descriptor = OpenFolder(reached, folder, O_RDONLY);
  if (!descriptor.Valid()) {
    const int error = errno;
    reading.error = SystemError(error);
    // A file, a link that leads nowhere and a loop of links give the codes of a path that is
    // missing or broken; only a look at the path itself tells them apart.
    if (error == ENOTDIR || error == ENOENT || error == ELOOP)
      reading.noFolder = NamesNoFolder(reached, folder);
    return reading;
  }
  std::uint64_t* const buffer = ThreadReadBuffer();
  // Entries are only looked at, never opened, so FIFOs and devices among them cannot block the
  // read; each one resolves from the folder's own descriptor.
  const auto stopped = [&] {
    if (!stop.load(std::memory_order_relaxed)) return false;
    reading.error = std::make_error_code(std::errc::operation_canceled);
    return true;
  };
  while (!stopped()) {
    const ssize_t filled = getdents64(descriptor.Get(), buffer, kReadBufferSize);
    if (filled < 0) reading.error = SystemError(errno);
    if (filled <= 0) break;
    if (reading.entries.empty())
      ReserveForRecords(buffer, static_cast<std::size_t>(filled), reading);
    for (std::size_t at = 0; at < static_cast<std::size_t>(filled) && !stopped();) {
      const auto* found =
          reinterpret_cast<const dirent64*>(reinterpret_cast<const char*>(buffer) + at);
      at += found->d_reclen;
      TakeEntry(descriptor.Get(), *found, lookUpFiles, reading);
    }
  }
  return reading;
}

void PosixPlatform::Prefill(char* data, std::size_t size) {
  AdviseWholePages(data, size, MADV_POPULATE_WRITE);
}

std::optional<DiskSpace> PosixPlatform::DriveSpace(std::string_view path) {
  // A path that is gone answers with the space of its nearest folder that is still there.
  for (std::string current(posix::TrimTrailingSlashes(path)); !current.empty();
       current = posix::ParentPath(current)) {
    const posix::UniqueDescriptor descriptor = posix::OpenPath(current, O_PATH);
    struct statvfs space;
    if (descriptor.Valid() && fstatvfs(descriptor.Get(), &space) == 0) {
      return DiskSpace{static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize,
                       static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize};
    }
  }
  return std::nullopt;
}

LocalTime PosixPlatform::ToLocalTime(UtcTime utc) {
  // The fraction of a second is dropped: seconds already counts whole seconds downward, also
  // before 1970. The cache only holds what the zone gives, so one per thread serves every
  // platform object.
  thread_local posix::LocalTimeCache localTime;
  return localTime.Convert(utc.seconds);
}

NowTexts PosixPlatform::CurrentDateTimeTexts() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  if (localtime_r(&now, &fields) == nullptr) return {};
  char date[128];
  char clock[128];
  const std::size_t dateSize = std::strftime(date, sizeof date, "%x", &fields);
  const std::size_t clockSize = std::strftime(clock, sizeof clock, "%X", &fields);
  return {std::string(date, dateSize), std::string(clock, clockSize)};
}

}  // namespace ledgerly
