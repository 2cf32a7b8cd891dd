// The platform on Linux and other POSIX systems.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix_local_time.h"
#include "platform/posix_path.h"

namespace ledgerly {

class PosixPlatform : public Platform {
 public:
  // labelLinks is the folder of links named after file-system labels (udev keeps them in
  // /dev/disk/by-label); a test can give a folder of its own.
  explicit PosixPlatform(std::string labelLinks = "/dev/disk/by-label");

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

  std::string labelLinks_;
  std::string entryStart_;  // the start folder of the entry in progress, ending in '/'
  std::string lookupFolderPath_;
  // Shared with the search that opened it, if any.
  std::shared_ptr<const posix::UniqueFd> lookupFolder_;
  std::string lookupName_;  // kept to spare an allocation per lookup
  posix::LocalTimeCache localTime_;
};

}  // namespace ledgerly
