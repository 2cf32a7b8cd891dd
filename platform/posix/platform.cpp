#include "platform/posix/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

namespace ledgerly {

namespace {

using SharedFd = std::shared_ptr<const posix::UniqueFd>;

// strerror_r, since searches may run on several threads.
std::string SystemReason(int error) {
  char text[256];
  return strerror_r(error, text, sizeof text);
}

constexpr std::size_t kReadBufferSize = 32768;
static_assert(alignof(dirent64) <= alignof(std::uint64_t));

bool IsFolderAt(int folder, const char* name);

// Reads the entries of an open folder straight from the kernel in large batches. Entries are
// only looked at, never opened, so FIFOs and devices among them cannot block the search.
class PosixSearch : public DirectorySearch {
 public:
  explicit PosixSearch(SharedFd folder) : folder_(std::move(folder)) {}
  const FindData& Current() const override { return current_; }
  bool Next() override {
    if (at_ == filled_ && !Refill()) return false;
    const auto* entry =
        reinterpret_cast<const dirent64*>(reinterpret_cast<const char*>(buffer_.get()) + at_);
    at_ += entry->d_reclen;
    current_.fileName.assign(entry->d_name);
    current_.isFolder = entry->d_type == DT_UNKNOWN ? IsFolderAt(folder_->Get(), entry->d_name)
                                                    : entry->d_type == DT_DIR;
    return true;
  }
  std::string Failure() const override {
    return error_ == 0 ? std::string() : SystemReason(error_);
  }

 private:
  // Words, so that the dirent64 records in the buffer have their natural alignment.
  using Word = std::uint64_t;
  static constexpr std::size_t kBufferSize = kReadBufferSize;

  bool Refill() {
    const ssize_t got = getdents64(folder_->Get(), buffer_.get(), kBufferSize);
    if (got < 0) error_ = errno;
    if (got <= 0) return false;
    filled_ = static_cast<std::size_t>(got);
    at_ = 0;
    return true;
  }
  SharedFd folder_;
  std::unique_ptr<Word[]> buffer_ =
      std::make_unique_for_overwrite<Word[]>(kBufferSize / sizeof(Word));
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  int error_ = 0;
  FindData current_;
};

UtcTime FromStatx(const statx_timestamp& stamp) { return {stamp.tv_sec, stamp.tv_nsec}; }

// The exact lookup of name in the open folder, a link looked up itself.
std::optional<FileInfo> LookupAt(int folder, const char* name, int flags) {
  struct statx stx;
  if (statx(folder, name, flags | AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME, &stx) != 0) {
    return std::nullopt;
  }
  FileInfo info;
  info.isFolder = S_ISDIR(stx.stx_mode);
  info.size = stx.stx_size;
  info.lastWriteTime = FromStatx(stx.stx_mtime);
  info.lastAccessTime = FromStatx(stx.stx_atime);
  info.creationTime = (stx.stx_mask & STATX_BTIME) ? FromStatx(stx.stx_btime) : info.lastWriteTime;
  return info;
}

bool IsFolderAt(int folder, const char* name) {
  struct stat st;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The buffer the folder reads of one thread fill, one for the thread's lifetime.
std::uint64_t* ThreadReadBuffer() {
  thread_local const std::unique_ptr<std::uint64_t[]> buffer =
      std::make_unique_for_overwrite<std::uint64_t[]>(kReadBufferSize / sizeof(std::uint64_t));
  return buffer.get();
}

// The part of path below start (ending in '/'); nothing when path does not lie below it.
std::optional<std::string_view> PathBelow(std::string_view start, std::string_view path) {
  if (start.empty() || path.size() <= start.size() || !path.starts_with(start)) return std::nullopt;
  std::string_view relative = path.substr(start.size());
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  if (relative.empty()) return std::nullopt;
  return relative;
}

}  // namespace

PosixPlatform::PosixPlatform(std::string labelLinks, BelowStart belowStart)
    : labelLinks_(std::move(labelLinks)), belowStart_(belowStart) {}

void PosixPlatform::BeginEntry(std::string_view startFolder) {
  {
    const std::lock_guard lock(lookupMutex_);
    ForgetLookupFolder();
  }
  const std::string_view start = posix::TrimTrailingSlashes(startFolder);
  auto entry = std::make_shared<EntryStart>();
  entry->path.assign(start);
  if (!entry->path.empty() && entry->path.back() != '/') entry->path += '/';
  // The start folder is the user's choice and is followed when it is a link; everything the
  // walk finds below it is reached from this descriptor, whatever later happens to the path.
  entry->folder =
      posix::OpenPath(start.empty() ? std::string_view(".") : start, O_PATH | O_DIRECTORY);
  entry->error = entry->folder.Valid() ? 0 : errno;
  const std::lock_guard lock(entryMutex_);
  entry_ = std::move(entry);
}

void PosixPlatform::EndEntry() {
  {
    const std::lock_guard lock(lookupMutex_);
    ForgetLookupFolder();
  }
  const std::lock_guard lock(entryMutex_);
  entry_.reset();
}

PosixPlatform::SharedEntry PosixPlatform::CurrentEntry() const {
  const std::lock_guard lock(entryMutex_);
  return entry_;
}

void PosixPlatform::ForgetLookupFolder() {
  lookupFolder_.reset();
  lookupFolderPath_.clear();
}

posix::UniqueFd PosixPlatform::OpenBelowStart(const EntryStart& entry, std::string_view relative,
                                              int access) {
  if (!entry.folder.Valid()) {
    errno = entry.error;
    return {};
  }
  const int flags = access | O_DIRECTORY;
  if (belowStart_ == BelowStart::KernelWhereItCan &&
      !kernelRefusedBeneath_.load(std::memory_order_relaxed)) {
    posix::UniqueFd fd = posix::OpenBeneathByKernel(entry.folder.Get(), relative, flags);
    if (fd.Valid() || (errno != ENOSYS && errno != EPERM)) return fd;
    kernelRefusedBeneath_.store(true, std::memory_order_relaxed);
  }
  return posix::OpenBeneathByComponents(entry.folder.Get(), relative, flags);
}

posix::UniqueFd PosixPlatform::OpenFolder(const EntryStart* entry, std::string_view folder,
                                          int access) {
  const std::string_view path = posix::TrimTrailingSlashes(folder);
  if (path.empty()) {
    errno = ENOENT;
    return {};
  }
  // The walk names only folders it has read as directories: a link found on the way to one
  // replaced a folder after it was read, and is not entered.
  if (entry != nullptr) {
    if (const std::optional<std::string_view> relative = PathBelow(entry->path, path))
      return OpenBelowStart(*entry, *relative, access);
  }
  return posix::OpenPath(path, access | O_DIRECTORY);
}

SearchHandle PosixPlatform::FindFirst(std::string_view folder, std::string& failure) {
  failure.clear();
  const SharedEntry entry = CurrentEntry();
  const std::lock_guard lock(lookupMutex_);
  // A new search may come after the folders changed on disk: lookups open theirs afresh.
  ForgetLookupFolder();

  posix::UniqueFd fd = OpenFolder(entry.get(), folder, O_RDONLY);
  if (!fd.Valid()) {
    failure = SystemReason(errno);
    return nullptr;
  }
  // The files of the folder just searched are looked up next: they resolve from the same
  // descriptor, which saves opening the folder again.
  auto shared = std::make_shared<const posix::UniqueFd>(std::move(fd));
  lookupFolder_ = shared;
  lookupFolderPath_.assign(posix::TrimTrailingSlashes(folder));
  auto search = std::make_unique<PosixSearch>(std::move(shared));
  if (!search->Next()) {
    failure = search->Failure();
    return nullptr;
  }
  return search;
}

FolderReading PosixPlatform::ReadFolder(std::string_view folder, bool lookUpFiles) {
  FolderReading reading;
  const SharedEntry entry = CurrentEntry();
  const posix::UniqueFd fd = OpenFolder(entry.get(), folder, O_RDONLY);
  if (!fd.Valid()) {
    reading.failure = SystemReason(errno);
    return reading;
  }
  std::uint64_t* const buffer = ThreadReadBuffer();
  // Entries are only looked at, never opened, so FIFOs and devices among them cannot block the
  // read; each file resolves from the folder's own descriptor.
  for (;;) {
    const ssize_t got = getdents64(fd.Get(), buffer, kReadBufferSize);
    if (got < 0) reading.failure = SystemReason(errno);
    if (got <= 0) break;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const auto* found =
          reinterpret_cast<const dirent64*>(reinterpret_cast<const char*>(buffer) + at);
      at += found->d_reclen;
      const std::string_view name(found->d_name);
      if (name == "." || name == "..") continue;
      FolderEntry& out =
          reading.Add(name, found->d_type == DT_UNKNOWN ? IsFolderAt(fd.Get(), found->d_name)
                                                        : found->d_type == DT_DIR);
      if (lookUpFiles && !out.isFolder)
        FolderReading::Record(out, LookupAt(fd.Get(), found->d_name, 0));
    }
  }
  return reading;
}

int PosixPlatform::LookupFolder(const EntryStart* entry, std::string_view folder) {
  if (lookupFolder_ && folder == lookupFolderPath_) return lookupFolder_->Get();
  auto opened = std::make_shared<const posix::UniqueFd>(OpenFolder(entry, folder, O_PATH));
  if (!opened->Valid()) {
    ForgetLookupFolder();
    return -1;
  }
  lookupFolder_ = std::move(opened);
  lookupFolderPath_.assign(folder);
  return lookupFolder_->Get();
}

std::optional<FileInfo> PosixPlatform::Lookup(std::string_view path) {
  if (path.empty()) return std::nullopt;
  const SharedEntry entry = CurrentEntry();
  const std::lock_guard lock(lookupMutex_);
  // The files of one folder are looked up one after another, so the folder stays open and
  // each lookup resolves one name from it, however long the folder's path.
  int folder = AT_FDCWD;
  std::string_view name = path;
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    folder = LookupFolder(entry.get(), slash == 0 ? std::string_view("/") : path.substr(0, slash));
    if (folder < 0) return std::nullopt;
    name = path.substr(slash + 1);
  }
  lookupName_.assign(name);
  return LookupAt(folder, lookupName_.c_str(), name.empty() ? AT_EMPTY_PATH : 0);
}

std::optional<DiskSpace> PosixPlatform::DriveSpace(std::string_view path) {
  // A path that is gone answers with the space of its nearest folder that is still there.
  for (std::string current(posix::TrimTrailingSlashes(path)); !current.empty();
       current = posix::ParentPath(current)) {
    const posix::UniqueFd fd = posix::OpenPath(current, O_PATH);
    struct statvfs vfs;
    if (fd.Valid() && fstatvfs(fd.Get(), &vfs) == 0) {
      return DiskSpace{static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize,
                       static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize};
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
