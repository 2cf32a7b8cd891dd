// The breadth-first walk of a start folder: the folders it finds and the files their one
// reading gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace ledgerly {

// A folder the walk found, and where the files its one reading gave lie among the walk's.
struct WalkedFolder {
  std::string path;
  std::uint32_t firstFile = 0;  // a store holds fewer files than its names' 4 GiB
  std::uint32_t fileCount = 0;
};

// What a walk found: the folders (slot 0 for the caller) and the files of every one of them, in
// one store, since a tree may hold millions.
struct WalkResult {
  std::vector<WalkedFolder> folders;
  FolderReading files;
};

// The text up to, not including, the first marker; all of it when there is none.
std::string_view CutAtTerminator(std::string_view text, char marker);

// Adds the files of folder number slot, as its reading gave them, to the walk's store, in the
// order read; the folders among the entries are left out.
void CollectFiles(FolderReading& reading, WalkResult& walked, std::size_t slot);

}  // namespace ledgerly
