// The platform on Linux and other POSIX systems.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix_local_time.h"
#include "platform/posix_path.h"

namespace ledgerly {

class PosixPlatform : public Platform {
 public:
  // How a folder below the start folder is opened so that no link on its path is followed:
  // by the kernel in one call where it can (openat2), else one component at a time; a test
  // can ask for the second way where the first would work.
  enum class BelowStart { KernelWhereItCan, ComponentByComponent };

  // labelLinks is the folder of links named after file-system labels (udev keeps them in
  // /dev/disk/by-label); a test can give a folder of its own.
  explicit PosixPlatform(std::string labelLinks = "/dev/disk/by-label",
                         BelowStart belowStart = BelowStart::KernelWhereItCan);

  char Separator() const override { return '/'; }
  void BeginEntry(std::string_view startFolder) override;
  void EndEntry() override;
  using Platform::FindFirst;
  SearchHandle FindFirst(std::string_view folder, std::string& failure) override;
  std::optional<FileInfo> Lookup(std::string_view path) override;
  std::string VolumeRoot(std::string_view path) override;
  std::string VolumeLabel(std::string_view root) override;
  std::optional<DiskSpace> DriveSpace(std::string_view path) override;
  LocalTime ToLocalTime(UtcTime utc) override;
  NowTexts CurrentDateTimeTexts() override;

 private:
  // The open folder that the lookups of one folder's files resolve from.
  int LookupFolder(std::string_view folder);
  void ForgetLookupFolder();
  // Opens folder (a path, trailing slashes allowed) with access and O_DIRECTORY: relative to
  // the start folder without following any link when it lies below it, else by its path.
  posix::UniqueFd OpenFolder(std::string_view folder, int access);
  // The part of path below the start folder of the entry in progress; nothing when path does
  // not lie below it.
  std::optional<std::string_view> BelowEntryStart(std::string_view path) const;
  posix::UniqueFd OpenBelowStart(std::string_view relative, int access);

  std::string labelLinks_;
  const BelowStart belowStart_;
  // Set once openat2 was refused, so that later opens go component by component at once.
  std::atomic<bool> kernelRefusedBeneath_ = false;
  std::string entryStart_;  // the start folder of the entry in progress, ending in '/'
  // The start folder as opened at the entry's beginning (a link followed), and why it could
  // not be opened; the folders below it are opened relative to it.
  posix::UniqueFd entryFolder_;
  int entryError_ = 0;
  std::string lookupFolderPath_;
  // Shared with the search that opened it, if any.
  std::shared_ptr<const posix::UniqueFd> lookupFolder_;
  std::string lookupName_;  // kept to spare an allocation per lookup
  posix::LocalTimeCache localTime_;
};

}  // namespace ledgerly
