// What ledgerly-list does once its arguments are read, the same on every system: each system's
// main only turns its arguments into entries and hands over its platform.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "platform/platform.h"

namespace ledgerly::cli {

// Writes the help, the version or the usage error that command asks for, or lists entries
// (absolute, each ending in the platform's separator) to standard output. Gives the exit
// status.
int RunCommand(const Command& command, const std::vector<std::string>& entries, Platform& platform);

// Writes "ledgerly-list: cannot read folder 'FOLDER': REASON" to standard error, the folder
// quoted for a shell as GNU tools quote names (see ShellQuoted), so that it can be pasted back
// and can neither split the line nor reach the terminal as an escape sequence; control
// characters in the reason are written as '?' as in the listing.
void WarnUnreadFolder(std::string_view folder, std::string_view reason);
// The same, "ledgerly-list: cannot read file 'FILE': REASON", for a file whose size and time,
// or whose type, could not be read: its line is listed with blank parts.
void WarnUnreadFile(std::string_view file, std::string_view reason);

// Writes "ledgerly-list: WORDS" to standard error for a failure that escaped the run
// ("ledgerly-list: out of memory"); gives 1.
int EscapedFailure(const std::exception_ptr& failure) noexcept;

// Writes "ledgerly-list: MESSAGE (try --help)" to standard error; gives 2.
int UsageError(std::string_view message);

}  // namespace ledgerly::cli
