// The breadth-first walk of a start folder: the folders it finds and the files their one
// reading gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace ledgerly {

// A folder the walk found, and where the files its one reading gave lie among the walk's.
struct WalkedFolder {
  std::string path;
  std::uint32_t store = 0;      // which of the walk's stores holds its files
  std::uint32_t firstFile = 0;  // a store holds fewer files than its names' 4 GiB
  std::uint32_t fileCount = 0;
};

// What a walk found: the folders (slot 0 for the caller) and the files of every one of them.
// A tree may hold millions of either, and the window's thread takes them in as the walk goes
// on, so nothing here is ever grown by copying it whole: the folders are kept in blocks, and
// the files in stores each given its room when it is begun (or a large reading taken over
// whole), a new store begun when the last one is full.
struct WalkResult {
  std::deque<WalkedFolder> folders;
  std::vector<FolderReading> stores;

  FolderReading& FilesOf(const WalkedFolder& folder) { return stores[folder.store]; }
  // The bytes of all the files' names, back to back.
  std::size_t NameBytes() const;
};

// The text up to, not including, the first marker; all of it when there is none.
std::string_view CutAtTerminator(std::string_view text, char marker);

// Adds the files of folder number slot, as its reading gave them, to the walk's stores, in the
// order read; the folders among the entries are left out.
void CollectFiles(FolderReading& reading, WalkResult& walked, std::size_t slot);

}  // namespace ledgerly
