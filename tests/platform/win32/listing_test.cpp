#include <gtest/gtest.h>

#include <thread>

#include "engine/listing.h"
#include "platform/win32/held_folders.h"
#include "platform/win32/platform.h"
#include "tests/platform/win32/win32_tree.h"
#include "tests/support/fake_host.h"

namespace ledgerly {
namespace {

using testing::FakeClipboard;
using testing::FakeHost;
using testing::Win32Tree;

ListingOptions FileLinesOnly() {
  ListingOptions options;
  options.Path = options.FreeSpace = false;
  options.layout = Layout::CSV;
  return options;
}

// The listing of entries with one Win32 platform, without its date line, which changes.
std::string ListWith(Platform& platform, const std::vector<std::string>& entries) {
  FakeClipboard clipboard;
  FakeHost host;
  Listing listing(platform, clipboard, host, FileLinesOnly());
  EXPECT_TRUE(listing.RunListing(entries));
  std::string text = clipboard.text;
  for (std::size_t at; (at = text.find("Date and Time : ")) != std::string::npos;) {
    text.erase(at, text.find("\r\n", at) - at);
  }
  return text;
}

TEST(Win32Listing, FoldersInTheWindowsOrderWithEveryFilesDateAndSize) {
  Win32Tree tree;
  tree.File("a\\b\\deep.txt", "1234");
  tree.File("a2\\two.txt", "12");
  tree.File("top.txt");
  for (const char* file : {"a\\b\\deep.txt", "a2\\two.txt", "top.txt"}) {
    tree.SetWriteTime(file, 1122480288);
  }
  Win32Platform platform;
  const std::string root = tree.Entry();
  // '\' sorts after the digits: "a2" comes before "a\b".
  const std::string expected =
      "\r\n\r\nVolume Name : \r\n\r\n"
      "\"2005/07/27 16:04:48\",\"\",\"           0\",\"" +
      root +
      "\",\"top\",\"txt\"\r\n"
      "\"2005/07/27 16:04:48\",\"\",\"           2\",\"" +
      root +
      "a2\\\",\"two\",\"txt\"\r\n"
      "\"2005/07/27 16:04:48\",\"\",\"           4\",\"" +
      root + "a\\b\\\",\"deep\",\"txt\"\r\n";
  // The suite's local time is Berlin's: 16:04:48 UTC is 18:04:48 there in July.
  std::string local = expected;
  for (std::size_t at; (at = local.find("16:04:48")) != std::string::npos;) {
    local.replace(at, 8, "18:04:48");
  }
  EXPECT_EQ(ListWith(platform, {root}), local);
}

// Readings of one platform object on two threads at once give what each would give alone.
TEST(Win32Listing, OnePlatformListsOnTwoThreadsAtOnce) {
  Win32Tree first;
  Win32Tree second;
  for (int i = 0; i < 40; ++i) {
    first.File("f" + std::to_string(i % 5) + "\\file" + std::to_string(i) + ".txt",
               std::string(i, 'x'));
    second.File("s" + std::to_string(i % 3) + "\\other" + std::to_string(i) + ".dat",
                std::string(100 + i, 'y'));
  }
  Win32Platform platform;
  const std::string alone1 = ListWith(platform, {first.Entry()});
  const std::string alone2 = ListWith(platform, {second.Entry()});
  for (int round = 0; round < 5; ++round) {
    std::string together1;
    std::string together2;
    std::thread one([&] { together1 = ListWith(platform, {first.Entry()}); });
    std::thread two([&] { together2 = ListWith(platform, {second.Entry()}); });
    one.join();
    two.join();
    EXPECT_EQ(together1, alone1);
    EXPECT_EQ(together2, alone2);
  }
}

// Folders are opened from their parent's handle while the parent is held, else from the
// nearest folder above that is: a tree wider and deeper than what is held is listed whole.
TEST(Win32Listing, TreeWiderThanTheFoldersHeldOpenIsListedWhole) {
  Win32Tree tree;
  const std::size_t wide = win32::HeldFolders::kMostHeld + 20;
  for (std::size_t i = 0; i < wide; ++i) tree.File("w" + std::to_string(i) + "\\sub\\deep\\f.txt");
  Win32Platform platform;
  const std::string listing = ListWith(platform, {tree.Entry()});
  std::size_t lines = 0;
  for (std::size_t at = 0;
       (at = listing.find("\\sub\\deep\\\",\"f\",\"txt\"", at)) != std::string::npos; ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, wide) << listing;
}

}  // namespace
}  // namespace ledgerly
