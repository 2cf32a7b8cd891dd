// The platform on Linux and other POSIX systems.
#pragma once

#include "platform/platform.h"

namespace ledgerly {

class PosixPlatform : public Platform {
 public:
  char Separator() const override { return '/'; }
  SearchHandle FindFirst(std::string_view folder) override;
  std::optional<FileInfo> Lookup(std::string_view path) override;
  std::string VolumeRoot(std::string_view path) override;
  std::string VolumeLabel(std::string_view root) override;
  std::optional<DiskSpace> DriveSpace(std::string_view path) override;
  LocalTime ToLocalTime(UtcTime utc) override;
  NowTexts CurrentDateTimeTexts() override;
};

}  // namespace ledgerly
