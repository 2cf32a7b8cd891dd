// The command line of ledgerly-list, the same on every system: what the user asked for.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/options.h"

namespace ledgerly::cli {

inline constexpr std::string_view kUsage = "Usage: ledgerly-list [OPTION]... FOLDER...\n";
extern const std::string_view kHelp;

struct Command {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  ListingOptions options;
  std::vector<std::string> folders;  // as given, not yet made absolute
  std::string error;                 // for UsageError: what was wrong, in one line
};

// Reads the arguments after the program's name.
Command ParseArguments(std::span<const std::string_view> arguments);

// A FOLDER already made absolute, as Add Folder would store it: repeated separators and "."
// components dropped, ".." components kept for the system to resolve, one separator at the
// end. The root is the text up to and including the first separator ("/", "C:\\").
std::string CleanEntry(std::string_view absolute, char separator);

// What --version writes: the version, the copyright and the licence.
std::string VersionText();

}  // namespace ledgerly::cli
