/*
 * Answers folder searches, file lookups, disk space and clock questions with POSIX calls and
 * Linux's statx. FindFirst opens the folder and reads one entry before it hands the search out, so
 * Current is filled from the start and each later Next overwrites it. Lookups and searches report
 * a link itself, never its target.
 */
#include "platform/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <ctime>

namespace ledgerly {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

class PosixSearch : public DirectorySearch {
 public:
  explicit PosixSearch(DirStream dir) : dir_(std::move(dir)) {}
  const FindData& Current() const override { return current_; }
  bool Next() override {
    const dirent* entry = readdir(dir_.get());
    if (entry == nullptr) return false;
    current_.fileName = entry->d_name;
    // Some file systems leave d_type unset. The stat fallback does not follow links, so a link to
    // a folder counts as no folder on either branch, as does an entry whose stat fails.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      current_.isFolder =
          fstatat(dirfd(dir_.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(st.st_mode);
    } else {
      current_.isFolder = entry->d_type == DT_DIR;
    }
    return true;
  }

 private:
  DirStream dir_;
  FindData current_;
};

}  // namespace

SearchHandle PosixPlatform::FindFirst(std::string_view folder) {
  const int fd = open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  // Only a successful fdopendir takes over fd, which closedir then closes; on failure it must be
  // closed here.
  if (dir == nullptr) {
    close(fd);
    return nullptr;
  }
  auto search = std::make_unique<PosixSearch>(DirStream(dir));
  if (!search->Next()) return nullptr;
  return search;
}

std::optional<FileInfo> PosixPlatform::Lookup(std::string_view path) {
  struct statx stx;
  if (statx(AT_FDCWD, std::string(path).c_str(), AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME, &stx) != 0) {
    return std::nullopt;
  }
  const auto to_utc = [](const statx_timestamp& ts) { return UtcTime{ts.tv_sec, ts.tv_nsec}; };
  FileInfo info;
  info.isFolder = S_ISDIR(stx.stx_mode);
  info.size = stx.stx_size;
  info.lastWriteTime = to_utc(stx.stx_mtime);
  info.lastAccessTime = to_utc(stx.stx_atime);
  // Not every file system records a creation time; the mask tells whether stx_btime was filled.
  info.creationTime = (stx.stx_mask & STATX_BTIME) ? to_utc(stx.stx_btime) : info.lastWriteTime;
  return info;
}

std::string PosixPlatform::VolumeRoot(std::string_view path) { return std::string(path); }

std::string PosixPlatform::VolumeLabel(std::string_view /*root*/) { return {}; }

std::optional<DiskSpace> PosixPlatform::DriveSpace(std::string_view path) {
  struct statvfs vfs;
  if (statvfs(std::string(path).c_str(), &vfs) != 0) return std::nullopt;
  // Widened before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000, too many for 32
  // bits.
  return DiskSpace{static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize,
                   static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize};
}

LocalTime PosixPlatform::ToLocalTime(UtcTime utc) {
  const time_t t = static_cast<time_t>(utc.seconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

NowTexts PosixPlatform::CurrentDateTimeTexts() {
  const time_t t = time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  char date[128];
  char clock[128];
  // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the length
  // decides what is copied.
  const std::size_t date_size = strftime(date, sizeof date, "%x", &tm);
  const std::size_t clock_size = strftime(clock, sizeof clock, "%X", &tm);
  return {std::string(date, date_size), std::string(clock, clock_size)};
}

}  // namespace ledgerly
