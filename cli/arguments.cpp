/*
 * Turns the arguments of the command-line tool into one Command value, and supplies its help and
 * version texts and a text clean-up for absolute paths. ParseArguments reads the arguments once
 * from left to right, hands each dashed one it does not handle itself to ApplyOption, and takes
 * the others as folders. Errors come back as a Command with a message; nothing here prints, exits
 * or looks at the file system.
 */
#include "cli/arguments.h"

#include <algorithm>

#include "engine/version.h"

namespace ledgerly::cli {

// Written by hand apart from the parser, so a switch added or renamed in ApplyOption or
// ParseArguments must be changed here too.
const std::string_view kHelp =
    "Write the names of all files under each FOLDER, subfolders included, to\n"
    "standard output, one block per FOLDER in the order given, exactly as the\n"
    "Ledgerly window puts them on the clipboard. Line breaks are CR LF.\n"
    "\n"
    "Layout:\n"
    "  --txt         one line per file, its path relative to FOLDER (the default)\n"
    "  --csv         quoted fields separated by commas: folder, name, extension\n"
    "Switches (all on by default, as in the window):\n"
    "  --no-path     leave out the \"Starting Path\" header line\n"
    "  --no-date     leave out each file's creation time\n"
    "  --no-size     leave out each file's size\n"
    "  --no-byte     show sizes scaled with a unit (KB, MB, GB) instead of in bytes\n"
    "  --no-volume   leave out the volume label of each CSV line\n"
    "  --no-free     leave out the free and total disk space header lines\n"
    "\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "  --            take every argument that follows as a FOLDER, even one that\n"
    "                starts with '-'\n"
    "\n"
    "Environment:\n"
    "  LEDGERLY_THREADS  how many threads read the folders, a whole number from 1\n"
    "                    to 64 (by default one per CPU it may use, at most 8); any\n"
    "                    other value is told on standard error and left aside\n"
    "\n"
    "Exit status:\n"
    "  0  every folder was read to its end and the listing was written\n"
    "  1  the listing is not complete or not written: a FOLDER or a folder below it\n"
    "     could not be read, or only in part (each is named on standard error,\n"
    "     \"cannot read folder 'FOLDER': REASON\"; what could be read is listed\n"
    "     all the same), a file's size, time or type could not be read (\"cannot\n"
    "     read file 'FILE': REASON\"; its line has blank date and size), a relative\n"
    "     FOLDER was given while the current folder no longer exists, memory ran\n"
    "     out (\"out of memory\"), or standard output failed\n"
    "  2  a usage error\n";

namespace {

// Starts from a fresh Command, so the folders and options gathered before the error are dropped.
Command UsageError(std::string message) {
  Command command;
  command.action = Command::Action::UsageError;
  command.error = std::move(message);
  return command;
}

// Switches one option; false when argument names none.
bool ApplyOption(std::string_view argument, ListingOptions& options) {
  struct Switch {
    std::string_view name;
    // A pointer to member, so that one loop can clear whichever flag the matching row names.
    bool ListingOptions::*field;
  };
  static constexpr Switch kSwitches[] = {
      {"--no-path", &ListingOptions::Path},     {"--no-date", &ListingOptions::Date},
      {"--no-size", &ListingOptions::Size},     {"--no-byte", &ListingOptions::Byte},
      {"--no-volume", &ListingOptions::Volume}, {"--no-free", &ListingOptions::FreeSpace},
  };
  // The later layout wins: "--csv --txt" leaves TXT.
  if (argument == "--txt") {
    options.layout = Layout::TXT;
    return true;
  }
  if (argument == "--csv") {
    options.layout = Layout::CSV;
    return true;
  }
  for (const Switch& option : kSwitches) {
    if (argument == option.name) {
      options.*option.field = false;
      return true;
    }
  }
  return false;
}

}  // namespace

// The first argument that settles the outcome ends the parse: "--help --bad" gives the help,
// "--bad --help" a usage error.
Command ParseArguments(std::span<const std::string_view> arguments) {
  Command command;
  bool optionsDone = false;
  for (const std::string_view argument : arguments) {
    // A lone "-" is too short to be an option and is taken as a folder, as is "--csv" once "--"
    // has been seen. An empty argument is refused even after "--".
    if (!optionsDone && argument.starts_with("-") && argument.size() > 1) {
      if (argument == "--") {
        optionsDone = true;
      } else if (argument == "--help") {
        command.action = Command::Action::Help;
        return command;
      } else if (argument == "--version") {
        command.action = Command::Action::Version;
        return command;
      } else if (!ApplyOption(argument, command.options)) {
        return UsageError("unknown option '" + std::string(argument) + "'");
      }
    } else if (argument.empty()) {
      return UsageError("an empty FOLDER");
    } else {
      command.folders.emplace_back(argument);
    }
  }
  if (command.folders.empty()) return UsageError("no FOLDER given");
  return command;
}

// Works on the text alone: with '/', "/a//./b/../c" becomes "/a/b/../c/". The root is all up to
// and including the first separator, such as "/" or "C:\".
std::string CleanEntry(std::string_view absolute, char separator) {
  const std::size_t rootEnd = absolute.find(separator);
  const std::string_view root =
      rootEnd == std::string_view::npos ? std::string_view() : absolute.substr(0, rootEnd + 1);
  std::string entry(root);
  std::string_view rest = absolute.substr(root.size());
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(separator), rest.size());
    const std::string_view component = rest.substr(0, end);
    // The last component has no separator after it, so the cut is capped: for "c", end is 1 and
    // end + 1 would run past the text.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // A ".." is the system's to resolve: after a link it leads to the parent of the link's
    // target, which the text alone cannot know.
    if (component.empty() || component == ".") continue;
    entry += component;
    entry += separator;
  }
  // The root and each component bring their own separator, so this adds one only when entry is
  // still empty, as for "" or ".".
  if (entry.empty() || entry.back() != separator) entry += separator;
  return entry;
}

// Neighbouring literals are joined at compile time, so LEDGERLY_VERSION must expand to a string
// literal.
std::string VersionText() {
  return "ledgerly-list " LEDGERLY_VERSION
         "\n"
         "Copyright (c) 2026 The Ledgerly developers\n"
         "MIT License: you may use, copy, change and share it. There is NO WARRANTY.\n";
}

}  // namespace ledgerly::cli
