// Names in messages quoted as GNU tools quote them (ls, rm and the rest), so that a name taken
// from a message and pasted into a POSIX shell is the name again, byte for byte, and no byte of
// it reaches the terminal as a control character.
#pragma once

#include <string>
#include <string_view>

namespace ledgerly::cli {

// The name in single quotes ('a b'); a quote inside as '\'' ('it'\''s "x"'), or the whole name
// in double quotes when nothing else in it is special there ("it's"); control characters and
// bytes that are no UTF-8 in $'...' escapes ('a'$'\n''b', ''$'\377').
std::string ShellQuoted(std::string_view name);

}  // namespace ledgerly::cli
