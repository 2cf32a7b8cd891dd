/*
 * Keeps folder handles by relative path, under one mutex, for as long as records of their
 * subfolders remain. Hold stores a folder once it was read; Take walks up from a path to the
 * nearest one stored.
 */
#include "platform/win32/held_folders.h"

namespace ledgerly::win32 {

HeldFolders::Nearest HeldFolders::Take(std::string_view relative) {
  const std::lock_guard lock(mutex_);
  // Each folder above, nearest first, down to the start folder itself ("").
  for (std::string_view above = relative; !above.empty();) {
    const std::size_t cut = above.rfind('\\');
    above = cut == std::string_view::npos ? std::string_view() : above.substr(0, cut);
    const auto found = held_.find(above);
    if (found == held_.end()) continue;
    // For "a\b\c" with only "a" held, rest is "b\c"; such a rest of several names matches no
    // record.
    Nearest nearest{found->second.folder, relative.substr(above.empty() ? 0 : above.size() + 1),
                    std::nullopt};
    Subfolders& subfolders = found->second.subfolders;
    if (const auto record = subfolders.find(nearest.rest); record != subfolders.end()) {
      nearest.record = record->second;
      subfolders.erase(record);
      // The handle outlives this erase because nearest shares it.
      if (subfolders.empty()) held_.erase(found);
    }
    return nearest;
  }
  return {nullptr, relative, std::nullopt};
}

void HeldFolders::Hold(std::string_view relative, UniqueHandle folder, Subfolders subfolders) {
  if (subfolders.empty()) return;
  const std::lock_guard lock(mutex_);
  // When full, the folder's handle closes on return.
  if (held_.size() >= kMostHeld) return;
  held_.insert_or_assign(
      std::string(relative),
      Held{std::make_shared<const UniqueHandle>(std::move(folder)), std::move(subfolders)});
}

}  // namespace ledgerly::win32
