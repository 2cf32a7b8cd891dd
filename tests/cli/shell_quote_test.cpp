#include "cli/shell_quote.h"

#include <gtest/gtest.h>

#include "tests/support/run_command.h"

namespace ledgerly::cli {
namespace {

struct Case {
  std::string name;
  std::string quoted;
};

// What GNU coreutils 9.1 writes for each name in its messages (ls
// --quoting-style=shell-escape-always), but for the one case marked.
const Case kCases[] = {
    {"/home/ann/x/", "'/home/ann/x/'"},
    {"a b", "'a b'"},
    {"x$y `z` \\ \"q\"", "'x$y `z` \\ \"q\"'"},
    {"~x", "'~x'"},
    {"まる", "'まる'"},
    {"it's", "\"it's\""},
    {"don't stop", "\"don't stop\""},
    {"~it's", "\"~it's\""},
    {"ま'る", "\"ま'る\""},
    {"it's \"x\"", "'it'\\''s \"x\"'"},
    {"it's $x", "'it'\\''s $x'"},
    {"it's~", "'it'\\''s~'"},
    {"a\nb", "'a'$'\\n''b'"},
    {"a\n\tb", "'a'$'\\n\\t''b'"},
    {"a\n", "'a'$'\\n'"},
    {"gone\x1b[31mred\x7f", "'gone'$'\\033''[31mred'$'\\177'"},
    {"\x01", "''$'\\001'"},
    {"\xff", "''$'\\377'"},
    {"\xe3\x81", "''$'\\343\\201'"},  // a character cut short
    {"a\xc2\x85"
     "b",
     "'a'$'\\302\\205''b'"},  // U+0085, a C1 control
    {"a\xe2\x80\xa8"
     "b",
     "'a'$'\\342\\200\\250''b'"},  // U+2028, the line separator
    {"\x1b'", "''$'\\033'\\'''"},
    // GNU writes '''it'\''s'$'\n', the same name to a shell.
    {"it's\n", "'it'\\''s'$'\\n'"},
};

TEST(ShellQuoted, QuotesNamesAsGnuToolsDo) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShellQuoted(c.name), c.quoted);
  }
}

TEST(ShellQuoted, APastedNameIsTheNameAgainToTheShell) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto run = testing::RunCommand({"/bin/bash", "-c", "printf %s " + ShellQuoted(c.name)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.name);
  }
}

}  // namespace
}  // namespace ledgerly::cli
