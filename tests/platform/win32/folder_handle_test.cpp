// Folders below the start folder are opened from their parent's handle, one name at a time:
// what is opened must be the folder the parent's search named, and the start folder and every
// folder below it are reached from the handle its entry opened, whatever becomes of the paths.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win32/folder_handle.h"
#include "platform/win32/platform.h"
#include "platform/win32/text.h"
#include "tests/platform/win32/win32_tree.h"
#include "tests/support/folder_entries.h"

namespace ledgerly {
namespace {

using testing::FolderFlags;
using testing::Win32Tree;

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

void Rename(const Win32Tree& tree, const std::string& from, const std::string& to) {
  ASSERT_TRUE(MoveFileW(win32::LongFormPath(tree.Path(from)).c_str(),
                        win32::LongFormPath(tree.Path(to)).c_str()))
      << from << " to " << to;
}

// The entry "sub" is found in its parent's search, then changed before it is opened: only the
// folder the search named is opened.
TEST(Win32FolderHandle, OpensOnlyTheFolderItsParentsSearchNamed) {
  struct Row {
    const char* change;
    DWORD error;
    bool wineOnly;  // Windows opens a folder put in the place of another as it is
  };
  const Row rows[] = {
      {"none", ERROR_SUCCESS, false},
      {"another folder", ERROR_CANT_RESOLVE_FILENAME, true},
      {"a file", ERROR_DIRECTORY, false},
      {"removed", ERROR_FILE_NOT_FOUND, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    if (row.wineOnly && !UnderWine()) continue;
    Win32Tree tree;
    tree.File("sub\\inside.txt", "1");
    tree.File("other\\elsewhere.txt", "2");
    const win32::OpenedFolder parent = win32::OpenFolderByPath(tree.Entry());
    ASSERT_TRUE(parent.handle) << parent.error;
    const win32::OpenedFolder searched = win32::ReopenFolder(parent.handle.get());
    ASSERT_TRUE(searched.handle) << searched.error;
    DWORD error = ERROR_SUCCESS;
    const auto record = win32::FindEntry(searched.handle.get(), L"sub", error);
    ASSERT_TRUE(record) << error;
    EXPECT_TRUE(win32::IsRealFolder(record->attributes));

    const std::string change = row.change;
    if (change != "none") Rename(tree, "sub", "sub.before");
    if (change == "another folder") Rename(tree, "other", "sub");
    if (change == "a file") tree.File("sub", "x");

    const win32::OpenedFolder opened = win32::OpenFoundFolder(parent.handle.get(), L"sub", *record);
    EXPECT_EQ(opened.error, row.error);
    EXPECT_EQ(opened.handle != nullptr, row.error == ERROR_SUCCESS);
    if (!opened.handle) continue;
    std::map<std::string, bool> names;
    EXPECT_EQ(win32::SearchFolder(opened.handle.get(), {},
                                  [&](const win32::EntryRecord& entry) {
                                    names.emplace(win32::Utf8(entry.name), true);
                                    return true;
                                  }),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(names.contains("inside.txt"));
  }
}

// The start folder is opened when its entry begins: renamed or replaced afterwards, it and the
// folders below it are still read as they were found, never what their paths name by then.
TEST(Win32FolderHandle, EntryIsReadFromTheHandleItsStartOpened) {
  Win32Tree tree;
  tree.File("start\\top.txt", "1");
  tree.File("start\\a\\b\\deep.txt", "22");
  tree.File("impostor\\secret.txt", "333");
  tree.File("impostor\\a\\b\\secret2.txt", "4444");
  const std::string start = tree.Path("start\\");
  Win32Platform platform;
  platform.BeginEntry(start);
  Rename(tree, "start", "moved");
  Rename(tree, "impostor", "start");
  EXPECT_EQ(FolderFlags(platform.ReadFolder(start, true)),
            (std::map<std::string, bool>{{"top.txt", false}, {"a", true}}));
  EXPECT_EQ(FolderFlags(platform.ReadFolder(start + "a\\b\\", true)),
            (std::map<std::string, bool>{{"deep.txt", false}}));
  platform.EndEntry();
  // Without an entry, a folder is opened by its path.
  EXPECT_EQ(FolderFlags(platform.ReadFolder(start, false)),
            (std::map<std::string, bool>{{"secret.txt", false}, {"a", true}}));
}

// A start folder that cannot be opened gives its reason for every folder named below it.
TEST(Win32FolderHandle, StartThatCannotBeOpenedGivesItsReasonBelowIt) {
  Win32Tree tree;
  tree.File("plain.txt", "x");
  Win32Platform platform;
  for (const std::string& start : {tree.Path("missing\\"), tree.Path("plain.txt\\")}) {
    SCOPED_TRACE(start);
    platform.BeginEntry(start);
    const FolderReading own = platform.ReadFolder(start, false);
    const FolderReading below = platform.ReadFolder(start + "sub\\", false);
    platform.EndEntry();
    ASSERT_TRUE(own.error);
    EXPECT_EQ(below.error, own.error);
    EXPECT_TRUE(own.entries.empty());
    EXPECT_TRUE(below.entries.empty());
  }
}

}  // namespace
}  // namespace ledgerly
