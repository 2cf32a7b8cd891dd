// An in-memory platform with Windows-style paths ("C:\x\sub\a.txt"), for exact-text tests.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace ledgerly {

class FakePlatform : public Platform {
 public:
  FakePlatform();
  // Readers a run left behind may still read the tree: it goes once they are done.
  ~FakePlatform() override;

  // Adds a folder (no trailing '\'), creating its parents; entries are read in the order they
  // were added.
  void AddFolder(const std::string& path);
  // Adds a file, creating its parent folders.
  void AddFile(const std::string& path, std::uint64_t size = 0, UtcTime created = {});
  // A file that a reading of its folder finds but cannot look up, as if it vanished in between.
  void AddVanishingFile(const std::string& path);
  // A file that a reading of its folder finds but cannot look up, for the reason error.
  void AddUnreadableFile(const std::string& path, std::error_code error);
  // Readings of folder give its first `entries` entries and then fail with error; with 0 the
  // folder cannot be read at all.
  void FailReading(const std::string& folder, std::size_t entries, std::error_code error);
  void SetVolumeLabel(const std::string& root, const std::string& label);
  void SetDriveSpace(const std::string& root, DiskSpace space);
  // Local time is UTC shifted by this many seconds.
  void SetUtcOffset(int seconds);
  void SetNow(NowTexts now);

  // How many readings are under way now. The tree is read by several threads at once and
  // changed only once no reading a run left behind is under way (every change waits for that),
  // so it needs no lock.
  int ReadsUnderWay() const { return readsUnderWay_.load(); }

  char Separator() const override { return '\\'; }
  using Platform::ReadFolder;
  // A folder that is missing, or is a file (noFolder then), gives no_such_file_or_directory.
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override;
  std::string VolumeRoot(std::string_view path) override;
  std::string VolumeLabel(std::string_view root) override;
  std::optional<DiskSpace> DriveSpace(std::string_view path) override;
  LocalTime ToLocalTime(UtcTime utc) override;
  NowTexts CurrentDateTimeTexts() override { return now_; }

 private:
  struct Node {
    bool isFolder = false;
    std::uint64_t size = 0;
    UtcTime created;
    bool vanishing = false;
    std::error_code lookupError;
    std::optional<std::size_t> readableEntries;  // a reading fails after this many
    std::error_code error;
    std::vector<std::string> children;  // names, in the order added
  };

  Node& Ensure(const std::string& path, bool isFolder);

  std::map<std::string, Node, std::less<>> nodes_;
  std::map<std::string, std::string, std::less<>> labels_;
  std::map<std::string, DiskSpace, std::less<>> space_;
  int utcOffset_ = 0;
  NowTexts now_{"2026/12/22", "10:20:30"};
  std::atomic<int> readsUnderWay_ = 0;
};

}  // namespace ledgerly
