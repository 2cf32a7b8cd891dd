// The platform on Linux and other POSIX systems.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/entry_slot.h"
#include "platform/platform.h"
#include "platform/posix/local_time.h"
#include "platform/posix/path.h"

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
  // A test's platform: the calls a run left behind end first.
  ~PosixPlatform() override;

  char Separator() const override { return '/'; }
  void BeginEntry(std::string_view startFolder) override;
  void EndEntry() override;
  // A reader gets a descriptor table of its own where the kernel allows it (own_table.h).
  void ReaderBegins() override;
  void ReaderEnds() override;
  using Platform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override;
  std::string VolumeRoot(std::string_view path) override;
  std::string VolumeLabel(std::string_view root) override;
  std::optional<DiskSpace> DriveSpace(std::string_view path) override;
  void Prefill(char* data, std::size_t size) override;
  LocalTime ToLocalTime(UtcTime utc) override;
  NowTexts CurrentDateTimeTexts() override;

 private:
  // The start folder of the entry in progress as opened at the entry's beginning (a link
  // followed), and why it could not be opened; the folders below it are opened relative to it.
  // Readings still under way when the entry ends keep it until they are done. Only threads
  // that share the process's table hold it, so that its descriptor is closed there; a reader
  // with a table of its own holds a copy of the descriptor instead.
  struct EntryStart {
    std::uint64_t id = 0;  // no other entry of the process has it
    std::string path;      // ending in '/'
    posix::UniqueDescriptor folder;
    int error = 0;
  };
  using SharedEntry = std::shared_ptr<const EntryStart>;
  // The start folder as the calling thread reaches it: the descriptor opened for it, or a copy
  // of it in the thread's own table; invalid with why when it cannot be had.
  struct ReachedStart {
    std::string_view path;  // ending in '/'
    int folder = -1;
    int error = 0;
  };

  SharedEntry CurrentEntry() const;
  // The entry in progress as the calling thread reaches it, held by the caller (entry) or, in a
  // thread with a table of its own, by the thread; nothing when no entry is in progress.
  std::optional<ReachedStart> Reach(SharedEntry& entry) const;
  // Opens folder (a path, trailing slashes allowed) with access and O_DIRECTORY: relative to
  // the start folder without following any link when it lies below it, else by its path.
  posix::UniqueDescriptor OpenFolder(const ReachedStart* start, std::string_view folder,
                                     int access);
  // Opens the start folder again through the descriptor opened for it, with access.
  static posix::UniqueDescriptor ReopenStart(const ReachedStart& start, int access);
  posix::UniqueDescriptor OpenBelowStart(const ReachedStart& start, std::string_view relative,
                                         int access);
  // Whether folder (trailing slashes allowed) names something that is there but is no folder,
  // a link looked up itself.
  bool NamesNoFolder(const ReachedStart* start, std::string_view folder);

  std::string labelLinks_;
  const BelowStart belowStart_;
  // Set once openat2 was refused, so that later opens go component by component at once.
  std::atomic<bool> kernelRefusedBeneath_ = false;
  EntrySlot<const EntryStart> entry_;
};

}  // namespace ledgerly
