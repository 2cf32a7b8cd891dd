// The platform on real file systems mounted for the test: loop-mounted ext4 images and tmpfs,
// as root; the tests say why when they cannot mount here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/platform.h"
#include "tests/support/folder_entries.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::EntryNamed;
using testing::FolderFlags;
using testing::RunCommand;
using testing::TempTree;

// Mounts small file systems inside a temporary tree and checks what the platform reports there:
// volume root and label, creation time, entry types, space, and a listing that crosses mount
// points. The fixture's helpers make the mounts, note each mount point once it is in place, and
// return a reason text on failure, which the tests turn into a skip. A test mounts first and fills
// the folder afterwards, because a mount hides whatever the folder held before. Teardown takes the
// noted mounts away in reverse order. The last test mounts nothing and runs without root.
constexpr std::uint64_t kMiB = 1024 * 1024;

// A skip in the middle of a test still goes through TearDown, so a test whose second mount fails
// leaves no first mount behind.
class Mounts : public ::testing::Test {
 protected:
  // gtest calls this before the fixture's members are destroyed, so the mounts are gone by the
  // time tree_ ends.
  void TearDown() override {
    // Last mounted goes first: a mount inside another one keeps the outer one busy.
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) {
      // A busy mount refuses the plain unmount; MNT_DETACH takes it out of the tree at once and
      // lets the kernel finish when its last user is done.
      if (umount2(it->c_str(), 0) != 0) umount2(it->c_str(), MNT_DETACH);
    }
  }

  // Makes an 8 MiB ext4 image with the mkfs options and loop-mounts it at the folder name.
  // Gives why when it cannot be done, else an empty text.
  std::string MountExt4(const std::string& name, const std::vector<std::string>& options) {
    std::vector<std::string> mkfs = {"/sbin/mkfs.ext4", "-q"};
    // The options must stand before the image path, which MountImage appends: {"-L", "MY DATA"}
    // becomes mkfs.ext4 -q -L "MY DATA" volume.img.
    mkfs.insert(mkfs.end(), options.begin(), options.end());
    return MountImage(name, mkfs, 8 * kMiB);
  }

  // Makes an image of that size with the mkfs command (the image's path added last) and
  // loop-mounts it at the folder name.
  std::string MountImage(const std::string& name, std::vector<std::string> mkfs,
                         std::uint64_t size) {
    if (geteuid() != 0) return "loop mounts need root";
    // Image and mount point lie side by side in the tree: "volume" gives volume.img and volume/.
    const std::string image = tree_.File(name + ".img").string();
    const std::string target = tree_.Dir(name).string();
    // Growing the empty file by truncate leaves it sparse, so even the 128 MiB image takes up
    // little disk until mkfs writes to it.
    if (truncate(image.c_str(), static_cast<off_t>(size)) != 0) return "cannot size the image";
    mkfs.push_back(image);
    if (const auto made = RunCommand(mkfs); made.status != 0) {
      return mkfs[0] + " failed (not installed?): " + made.err;
    }
    // The mount command is run here instead of mount(2) because it also sets up the loop device,
    // which the system call does not do.
    if (const auto mount = RunCommand({"/bin/mount", "-o", "loop", image, target});
        mount.status != 0) {
      return "mount -o loop failed (no loop devices here?): " + mount.err;
    }
    // Noted only after success, so teardown never tries to unmount a plain folder.
    mounted_.push_back(target);
    return {};
  }

  // Mounts an empty tmpfs at target, making the folder and its parents first. The size=8m option
  // is the 8 * kMiB that the space tests expect as the total.
  std::string MountTmpfs(const std::filesystem::path& target) {
    if (geteuid() != 0) return "mounting tmpfs needs root";
    std::filesystem::create_directories(target);
    if (mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") != 0) {
      return std::string("mounting tmpfs failed: ") + std::strerror(errno);
    }
    mounted_.push_back(target.string());
    return {};
  }

  // Shows the existing folder source a second time at target. Linux ignores the type and data
  // arguments for a bind mount, hence the two null pointers.
  std::string MountBind(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (geteuid() != 0) return "bind mounts need root";
    std::filesystem::create_directories(target);
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return std::string("bind mount failed: ") + std::strerror(errno);
    }
    mounted_.push_back(target.string());
    return {};
  }

  TempTree tree_;

 private:
  // Mount points in the order they were mounted.
  std::vector<std::string> mounted_;
};

// The device node in /dev of the file system mounted at folder.
std::string DeviceNode(const std::filesystem::path& folder) {
  struct stat mounted;
  if (stat(folder.c_str(), &mounted) != 0) return {};
  // Looks only at the top level of /dev, which is where loop devices such as /dev/loop0 have their
  // nodes.
  for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
    struct stat node;
    // For a node, st_rdev is the device it stands for, while its st_dev is only the file system
    // that holds /dev. Character devices are left out because they have numbers of their own that
    // may equal a block device's.
    if (stat(entry.path().c_str(), &node) == 0 && S_ISBLK(node.st_mode) &&
        node.st_rdev == mounted.st_dev) {
      return entry.path().string();
    }
  }
  return {};
}

TEST_F(Mounts, LabelOfTheFileSystemThatHoldsThePath) {
  if (const std::string why = MountExt4("volume", {"-L", "MY DATA"}); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string root = tree_.Path("volume").string();
  tree_.File("volume/sub/file.txt", "x");
  PosixPlatform platform;
  EXPECT_EQ(platform.VolumeRoot(root + "/sub/file.txt"), root);
  // Neither "gone" nor "further" exists, so the root has to come from "sub", the nearest folder
  // that does.
  EXPECT_EQ(platform.VolumeRoot(root + "/sub/gone/further"), root);
  EXPECT_EQ(platform.VolumeLabel(platform.VolumeRoot(root + "/sub/file.txt")), "MY DATA");
  // The tree around the mount point belongs to another volume, so the root must not be the mount.
  EXPECT_NE(platform.VolumeRoot(tree_.Entry()), root);
}

// btrfs gives the files of each subvolume a device number of their own, which no mount shows.
TEST_F(Mounts, LabelOfBtrfsHoldsInItsSubvolumes) {
  // btrfs cannot be made on an image as small as the 8 MiB used for ext4.
  if (const std::string why =
          MountImage("btrfs", {"/sbin/mkfs.btrfs", "-q", "-L", "BT LABEL"}, 128 * kMiB);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string root = tree_.Path("btrfs").string();
  const auto made = RunCommand({"/bin/btrfs", "-q", "subvolume", "create", root + "/sub"});
  ASSERT_EQ(made.status, 0) << made.err;
  tree_.File("btrfs/sub/deeper/file.txt");
  PosixPlatform platform;
  // The subvolume is a folder with its own device number but no mount point, so the answer must be
  // the mount above it and not root + "/sub".
  EXPECT_EQ(platform.VolumeRoot(root + "/sub/deeper/file.txt"), root);
  EXPECT_EQ(platform.VolumeLabel(platform.VolumeRoot(root + "/sub/deeper/file.txt")), "BT LABEL");
}

TEST_F(Mounts, UnlabelledFileSystemHasAnEmptyLabel) {
  if (const std::string why = MountExt4("volume", {}); !why.empty()) GTEST_SKIP() << why;
  PosixPlatform platform;
  EXPECT_EQ(platform.VolumeLabel(platform.VolumeRoot(tree_.Path("volume").string())), "");
}

// The platform is given a folder of links named after labels, each pointing to a device. A link to
// the volume's device decides the label, ahead of the one stored in the file system.
TEST_F(Mounts, LabelLinkOfTheDeviceComesFirstWithItsNameDecoded) {
  if (const std::string why = MountExt4("volume", {"-L", "MY DATA"}); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string device = DeviceNode(tree_.Path("volume"));
  ASSERT_FALSE(device.empty());
  // Link name on disk, then the label expected. A backslash, an x and two hex digits of either
  // case stand for one byte, so \x20 becomes a space and \x5C a backslash; \xzz and the cut-off
  // \x4 are no such escape and stay as they are.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"BY\\x20LINK", "BY LINK"},
      {"a\\x2fb\\x5Cc", "a/b\\c"},
      {"caf\\xc3\\xa9", "caf\xc3\xa9"},
      {"odd\\xzz\\x4", "odd\\xzz\\x4"},
  };
  int folder = 0;
  for (const auto& [name, label] : cases) {
    // A folder for each case, links1 to links4, keeps the link of an earlier case to the same
    // device from answering.
    const std::string links = "links" + std::to_string(++folder);
    // Both decoys must be passed over: one leads to a device that is not a block device, the other
    // to nothing.
    tree_.Link(links + "/decoy-character-device", "/dev/null");
    tree_.Link(links + "/decoy-dangling", "nowhere");
    tree_.Link(links + "/" + name, device);
    PosixPlatform platform(tree_.Path(links).string());
    EXPECT_EQ(platform.VolumeLabel(platform.VolumeRoot(tree_.Path("volume").string())), label);
  }
  // Without a link for it, the label comes from the device itself.
  PosixPlatform probing(tree_.Dir("no-links").string());
  EXPECT_EQ(probing.VolumeLabel(probing.VolumeRoot(tree_.Path("volume").string())), "MY DATA");
}

TEST_F(Mounts, CreationTimeIsTheBirthTimeOrElseTheWriteTime) {
  // 128-byte inodes have no room for a birth time.
  for (const auto& [name, options, keepsBirth] :
       std::vector<std::tuple<std::string, std::vector<std::string>, bool>>{
           {"with-birth", {}, true}, {"without-birth", {"-I", "128"}, false}}) {
    if (const std::string why = MountExt4(name, options); !why.empty()) GTEST_SKIP() << why;
    const auto path = tree_.File(name + "/file.txt");
    // Both times lie in 2001, far from the moment the file is made, so a birth time cannot be
    // mistaken for them. utimensat cannot change the birth time itself.
    const timespec times[2] = {{1000000000, 7}, {1000000000, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    PosixPlatform platform;
    const auto entry =
        EntryNamed(platform.ReadFolder(tree_.Entry() + name + "/", true), "file.txt");
    ASSERT_TRUE(entry && entry->lookedUp);
    struct statx stx;
    ASSERT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx), 0);
    // Confirms that the file system behaves as the row assumes before the reading is judged by it.
    ASSERT_EQ((stx.stx_mask & STATX_BTIME) != 0, keepsBirth) << name;
    // The reading keeps the creation time's whole seconds.
    if (keepsBirth) {
      EXPECT_EQ(entry->creationSeconds, stx.stx_btime.tv_sec) << name;
      EXPECT_NE(entry->creationSeconds, 1000000000) << name;
    } else {
      EXPECT_EQ(entry->creationSeconds, 1000000000) << name;
    }
  }
}

// With the filetype feature off, ext4 directory entries carry no type, so the reading has to learn
// from the file itself whether it is a folder.
TEST_F(Mounts, ReadingWithoutEntryTypesStillTellsFoldersFromLinks) {
  if (const std::string why = MountExt4("untyped", {"-O", "^filetype"}); !why.empty()) {
    GTEST_SKIP() << why;
  }
  tree_.Dir("untyped/folder");
  tree_.File("untyped/file");
  tree_.Link("untyped/link", "folder");
  ASSERT_EQ(mkfifo(tree_.Path("untyped/fifo").c_str(), 0600), 0);
  {
    const posix::DirectoryStream dir(opendir(tree_.Path("untyped").c_str()));
    ASSERT_TRUE(dir);
    // One entry is enough to check, as the feature is off for the whole file system.
    const dirent* entry = readdir(dir.get());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->d_type, DT_UNKNOWN) << "the file system gives entry types after all";
  }
  PosixPlatform platform;
  for (const bool lookUpFiles : {false, true}) {
    SCOPED_TRACE(lookUpFiles ? "files looked up" : "names only");
    const FolderReading reading =
        platform.ReadFolder(tree_.Path("untyped").string() + "/", lookUpFiles);
    // mkfs.ext4 makes lost+found itself. The link leads to a folder but must still count as none.
    EXPECT_EQ(FolderFlags(reading), (std::map<std::string, bool>{{"lost+found", true},
                                                                 {"folder", true},
                                                                 {"file", false},
                                                                 {"link", false},
                                                                 {"fifo", false}}));
    for (const FolderEntry& entry : reading.entries)
      EXPECT_EQ(entry.lookedUp, lookUpFiles && !entry.isFolder) << reading.Name(entry);
  }
}

TEST_F(Mounts, TmpfsHasItsSizeAndNoLabelAtAnOddlyNamedMountPoint) {
  // Space, newline, backslash and tab are the characters that Linux writes as octal escapes in its
  // mount tables, a space as \040.
  const auto target = tree_.Path("tmp fs\nwith\\odd\tname");
  if (const std::string why = MountTmpfs(target); !why.empty()) GTEST_SKIP() << why;
  tree_.File("tmp fs\nwith\\odd\tname/file.txt");
  PosixPlatform platform;
  EXPECT_EQ(platform.VolumeRoot(target.string() + "/file.txt"), target.string());
  EXPECT_EQ(platform.VolumeLabel(target.string()), "");

  const auto empty = platform.DriveSpace(target.string());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->total, 8 * kMiB);
  EXPECT_LE(empty->available, empty->total);
  EXPECT_GT(empty->available, 0u);
  tree_.File("tmp fs\nwith\\odd\tname/one-mebibyte", std::string(kMiB, 'x'));
  const auto used = platform.DriveSpace(target.string() + "/");
  ASSERT_TRUE(used);
  EXPECT_EQ(used->total, 8 * kMiB);
  // The file takes at least its 1048576 bytes; the comparison leaves room for anything tmpfs uses
  // beyond that.
  EXPECT_LE(used->available + kMiB, empty->available);
}

// A file system mounted on a folder of the tree is part of the listing of the folder, as with
// find without -xdev.
TEST_F(Mounts, FileSystemsMountedInTheTreeAreWalkedLikeAnyFolder) {
  tree_.File("tree/top.txt");
  tree_.File("elsewhere/b.txt");
  if (const std::string why = MountTmpfs(tree_.Path("tree/tmp")); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = MountBind(tree_.Path("elsewhere"), tree_.Path("tree/bound"));
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  // Written after the mount, so it lies in the tmpfs; b.txt was written before and shows through
  // the bind mount.
  tree_.File("tree/tmp/in-tmpfs/t.txt");
  const auto listed = RunCommand({LEDGERLY_LIST_BIN, "--no-path", "--no-free", "--no-date",
                                  "--no-size", tree_.Path("tree").string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // Only the end of the output is compared, so the heading may vary. The top folder's own file
  // comes first, then "bound" before "tmp", although "tmp" was mounted earlier.
  EXPECT_TRUE(listed.out.ends_with("\r\n\r\ntop.txt\r\nbound/b.txt\r\ntmp/in-tmpfs/t.txt\r\n"))
      << listed.out;
}

TEST_F(Mounts, RemovedPathHasTheSpaceOfItsNearestFolderStillThere) {
  const auto target = tree_.Path("tmpfs");
  if (const std::string why = MountTmpfs(target); !why.empty()) GTEST_SKIP() << why;
  tree_.File("tmpfs/a/b/c.txt", std::string(100000, 'x'));
  std::filesystem::remove_all(tree_.Path("tmpfs/a/b"));
  PosixPlatform platform;
  // With a/b removed, "a" is the nearest folder left, so both questions must get the same answer.
  const auto gone = platform.DriveSpace(target.string() + "/a/b/c.txt");
  const auto left = platform.DriveSpace(target.string() + "/a");
  ASSERT_TRUE(gone);
  ASSERT_TRUE(left);
  EXPECT_EQ(gone->total, left->total);
  EXPECT_EQ(gone->available, left->available);
  // The 8 MiB total shows that the answer is about the tmpfs and not the disk around it.
  EXPECT_EQ(gone->total, 8 * kMiB);
}

TEST(PosixSpace, RemovedPathHasTheSpaceOfItsVolume) {
  TempTree tree;
  PosixPlatform platform;
  const auto top = platform.DriveSpace(tree.Entry());
  const auto gone = platform.DriveSpace(tree.Entry() + "gone/further/");
  ASSERT_TRUE(top);
  ASSERT_TRUE(gone);
  // Only the totals are compared: other programs may change the free space between the two calls.
  EXPECT_EQ(gone->total, top->total);
  EXPECT_GT(top->total, 0u);
  EXPECT_FALSE(platform.DriveSpace(""));
}

}  // namespace
}  // namespace ledgerly
