// What the platform tests look at in one folder's reading.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ledgerly::testing {

// Every entry of the reading with whether it counts as a folder; a name given twice fails.
inline std::map<std::string, bool> FolderFlags(const FolderReading& reading) {
  std::map<std::string, bool> entries;
  for (const FolderEntry& entry : reading.entries) {
    const std::string name(reading.Name(entry));
    if (!entries.emplace(name, entry.isFolder).second) ADD_FAILURE() << "twice: " << name;
  }
  return entries;
}

// The entry named name; nothing when the reading did not give it.
inline std::optional<FolderEntry> EntryNamed(const FolderReading& reading, std::string_view name) {
  for (const FolderEntry& entry : reading.entries)
    if (reading.Name(entry) == name) return entry;
  return std::nullopt;
}

}  // namespace ledgerly::testing
