// Handles of folders already read whose subfolders are still to be opened, with what their
// search said of those subfolders: each subfolder is then opened from its parent's handle
// alone, rather than from the start folder down again one name at a time.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sync.h"
#include "platform/win32/folder_handle.h"

namespace ledgerly::win32 {

class HeldFolders {
 public:
  // Past this many, a folder is opened from the nearest folder held above it, or from the
  // start folder. Under Wine each handle held is a Linux descriptor, of which a process may
  // often have no more than 1024.
  static constexpr std::size_t kMostHeld = 256;

  // Subfolders by name (UTF-8), with their records (names left empty).
  using Subfolders = std::map<std::string, EntryRecord, std::less<>>;

  struct Nearest {
    std::shared_ptr<const UniqueHandle> folder;  // none when no folder above is held
    std::string_view rest;                       // the part of the path below it
    // Where relative lies directly in the held folder: what its search said of it.
    std::optional<EntryRecord> record;
  };
  // The held folder nearest above relative, a path below the start folder (components
  // separated by '\', no '\' at either end, not empty). A record given out is let go, and
  // with the last one the folder.
  Nearest Take(std::string_view relative);
  // Holds the folder read at relative ("" for the start folder) until its subfolders have been
  // opened.
  void Hold(std::string_view relative, UniqueHandle folder, Subfolders subfolders);

 private:
  struct Held {
    std::shared_ptr<const UniqueHandle> folder;
    Subfolders subfolders;
  };
  Mutex mutex_;
  std::map<std::string, Held, std::less<>> held_;
};

}  // namespace ledgerly::win32
