// The platform on Windows: the system's wide-character calls, UTF-8 inside. One object may be
// used from several threads at once.
#pragma once

#include <memory>
#include <string>

#include "platform/entry_slot.h"
#include "platform/platform.h"

namespace ledgerly {

class Win32Platform : public Platform {
 public:
  Win32Platform() = default;
  // A test's platform: the calls a run left behind end first.
  ~Win32Platform() override { WaitUntilUnused(); }

  char Separator() const override { return '\\'; }
  void BeginEntry(std::string_view startFolder) override;
  void EndEntry() override;
  using Platform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override;
  std::string VolumeRoot(std::string_view path) override;
  std::string VolumeLabel(std::string_view root) override;
  std::optional<DiskSpace> DriveSpace(std::string_view path) override;
  LocalTime ToLocalTime(UtcTime utc) override;
  NowTexts CurrentDateTimeTexts() override;

 private:
  // The start folder of the entry in progress as opened at the entry's beginning. Reads still
  // under way when the entry ends keep it until they are done.
  struct EntryStart;
  using SharedEntry = std::shared_ptr<EntryStart>;

  SharedEntry CurrentEntry() const;

  EntrySlot<EntryStart> entry_;
};

}  // namespace ledgerly
