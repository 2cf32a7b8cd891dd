// The warnings ledgerly-list writes for folders it could not read, or only in part.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ledgerly::testing {

// The "cannot read folder" and "cannot read file" warnings among what ledgerly-list wrote on
// standard error, sorted.
inline std::vector<std::string> UnreadWarnings(std::string_view err) {
  std::vector<std::string> warnings;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    if (end == std::string_view::npos) end = err.size();
    const std::string_view line = err.substr(at, end - at);
    if (line.starts_with("ledgerly-list: cannot read folder ") ||
        line.starts_with("ledgerly-list: cannot read file ")) {
      warnings.emplace_back(line);
    }
    at = end + 1;
  }
  std::sort(warnings.begin(), warnings.end());
  return warnings;
}

// The warning ledgerly-list writes for a folder it could not read, for a folder whose name
// holds no quote and no control character (those are quoted otherwise).
inline std::string UnreadWarning(std::string_view folder, std::string_view reason) {
  return "ledgerly-list: cannot read folder '" + std::string(folder) + "': " + std::string(reason);
}

// The same for a file of a folder that could not be looked up.
inline std::string UnreadFileWarning(std::string_view file, std::string_view reason) {
  return "ledgerly-list: cannot read file '" + std::string(file) + "': " + std::string(reason);
}

}  // namespace ledgerly::testing
