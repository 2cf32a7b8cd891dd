/*
 * Checks that a path's drive root and space are found from the drive, even when the folders named
 * in the path do not exist.
 */
#include <gtest/gtest.h>

#include "platform/win32/platform.h"
#include "tests/platform/win32/win32_tree.h"

namespace ledgerly {
namespace {

using testing::Win32Tree;

TEST(Win32Volume, RootOfTheDriveThatHoldsThePath) {
  Win32Tree tree;
  tree.Dir("sub\\deeper");
  Win32Platform platform;
  const std::string drive = tree.Entry().substr(0, 3);
  ASSERT_EQ(drive[1], ':');
  for (const std::string& path :
       {tree.Entry(), tree.Path("sub\\deeper\\"), tree.Path("gone\\below\\"), drive}) {
    EXPECT_EQ(platform.VolumeRoot(path), drive) << path;
  }
  EXPECT_EQ(platform.VolumeRoot(""), "");
  EXPECT_EQ(platform.VolumeLabel(""), "");
}

TEST(Win32Volume, SpaceOfTheDriveAlsoForAPathThatIsGone) {
  Win32Tree tree;
  Win32Platform platform;
  const auto here = platform.DriveSpace(tree.Entry());
  ASSERT_TRUE(here);
  EXPECT_GT(here->total, 0u);
  EXPECT_LE(here->available, here->total);
  // Free space changes between two calls on a busy machine; the drive's size does not.
  const auto gone = platform.DriveSpace(tree.Path("gone\\below\\"));
  ASSERT_TRUE(gone);
  // An equal total shows that the missing path was answered for the same drive.
  EXPECT_EQ(gone->total, here->total);
  // Relies on the machine having no drive Q.
  EXPECT_FALSE(platform.DriveSpace("Q:\\no drive\\"));
}

}  // namespace
}  // namespace ledgerly
