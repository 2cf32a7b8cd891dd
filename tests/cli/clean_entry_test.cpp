/*
 * Checks CleanEntry against a table of absolute paths: "." and repeated separators go, ".." takes
 * back the folder before it, and the result ends in one separator.
 */
#include <gtest/gtest.h>

#include "cli/arguments.h"

namespace ledgerly::cli {
namespace {

TEST(CleanEntry, TakesOutWhatTheFolderBrowserWouldNotGive) {
  struct Case {
    const char* absolute;
    char separator;
    const char* entry;
  };
  // In "/home/ann/x/../../bob/y/" the two ".." take back x and ann, leaving "/home/bob/y/"; at the
  // root ".." has nothing to take back. With '/' as the separator, a backslash is part of a name.
  const Case cases[] = {
      {"/home/ann/x", '/', "/home/ann/x/"},
      {"/home/ann/x/", '/', "/home/ann/x/"},
      {"/home/ann/x/.", '/', "/home/ann/x/"},
      {"/home/ann/x/./", '/', "/home/ann/x/"},
      {"/home/ann/./x/.", '/', "/home/ann/x/"},
      {"//home///ann//x//", '/', "/home/ann/x/"},
      {"/home/ann/x/..", '/', "/home/ann/"},
      {"/home/ann/x/../../bob/y/", '/', "/home/bob/y/"},
      {"/..", '/', "/"},
      {"/../../x/..", '/', "/"},
      {"/", '/', "/"},
      {"//", '/', "/"},
      {"/.", '/', "/"},
      {"/x/.../..y/", '/', "/x/.../..y/"},  // only "." and ".." themselves are special
      {"/a\\b/", '/', "/a\\b/"},
      {"C:\\x\\.\\sub\\\\..\\y", '\\', "C:\\x\\y\\"},
      {"C:\\..\\", '\\', "C:\\"},
      {"C:\\", '\\', "C:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanEntry(c.absolute, c.separator), c.entry) << c.absolute;
  }
}

}  // namespace
}  // namespace ledgerly::cli
