/*
 * Runs CleanEntry over a table of absolute paths and compares each result with the entry expected.
 * An entry ends in exactly one separator, with "." components and repeated separators gone and
 * ".." kept. The separator is an argument, so both kinds of path are checked in one run, and in a
 * '/' row a backslash is a plain character.
 */
#include <gtest/gtest.h>

#include "cli/arguments.h"

namespace ledgerly::cli {
namespace {

TEST(CleanEntry, TakesOutDotsAndRepeatedSeparatorsAndLeavesDotDotToTheSystem) {
  struct Case {
    const char* absolute;
    char separator;
    const char* entry;
  };
  const Case cases[] = {
      {"/home/ann/x", '/', "/home/ann/x/"},
      {"/home/ann/x/", '/', "/home/ann/x/"},
      {"/home/ann/x/.", '/', "/home/ann/x/"},
      {"/home/ann/x/./", '/', "/home/ann/x/"},
      {"/home/ann/./x/.", '/', "/home/ann/x/"},
      {"//home///ann//x//", '/', "/home/ann/x/"},
      // ".." is the system's to resolve: after a link it is not the component before it.
      {"/home/ann/x/..", '/', "/home/ann/x/../"},
      {"/home/ann/x/../../bob/y/", '/', "/home/ann/x/../../bob/y/"},
      {"/home/ann/x/.//..//", '/', "/home/ann/x/../"},
      {"/..", '/', "/../"},
      {"/", '/', "/"},
      {"//", '/', "/"},
      {"/.", '/', "/"},
      {"/x/.../..y/", '/', "/x/.../..y/"},  // only "." itself is dropped
      {"/a\\b/", '/', "/a\\b/"},
      {"C:\\x\\.\\sub\\\\..\\y", '\\', "C:\\x\\sub\\..\\y\\"},
      {"C:\\..\\", '\\', "C:\\..\\"},
      {"C:\\", '\\', "C:\\"},
  };
  for (const Case& c : cases) {
    // Several rows expect the same entry, so a failure prints the input to tell them apart.
    EXPECT_EQ(CleanEntry(c.absolute, c.separator), c.entry) << c.absolute;
  }
}

}  // namespace
}  // namespace ledgerly::cli
