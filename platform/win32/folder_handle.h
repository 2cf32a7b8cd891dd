// Folders opened and searched through handles of the system's native layer, so that a folder
// below another is reached from its parent's handle by its one name, never again by a path.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/win32/unique_handle.h"

namespace ledgerly::win32 {

// An open folder, or the system's code for why it could not be opened.
struct OpenedFolder {
  UniqueHandle handle;
  DWORD error = ERROR_SUCCESS;
};

// What a folder's search says of one entry.
struct EntryRecord {
  std::wstring_view name;
  DWORD attributes = 0;
  std::uint64_t size = 0;
  FILETIME creationTime{};
  std::uint64_t fileId = 0;
};

// A reparse point (symbolic link, junction, mounted folder) is never a folder: it is not
// walked into.
inline bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Opens the folder at path (a link on it followed, as the system resolves a path), in the long
// form so that no dot or space is trimmed from a name.
OpenedFolder OpenFolderByPath(std::string_view path);

// A handle of its own to the folder open as folder, whose search starts afresh: a handle's
// search keeps its place and its name pattern, so one handle serves one search.
OpenedFolder ReopenFolder(HANDLE folder);

// Opens the folder called name inside the one open as parent, never through a reparse point:
// FindEntry's record, then OpenFoundFolder. parent's own search is used up.
OpenedFolder OpenFolderIn(HANDLE parent, std::wstring_view name);

// What the search of parent says of the entry called exactly name (its name left empty);
// nothing when there is none, or the search failed (error then). parent's own search is used up.
std::optional<EntryRecord> FindEntry(HANDLE parent, std::wstring_view name, DWORD& error);

// Opens the folder called name inside the one open as parent, as record (FindEntry's) found
// it: a folder that is no reparse point, the handle opened must carry none either, and under
// Wine, which may follow a link where Windows opens the link itself, it must be the very folder
// the record names. A folder given a reparse point, or replaced, since the record was read
// gives ERROR_CANT_RESOLVE_FILENAME.
OpenedFolder OpenFoundFolder(HANDLE parent, std::wstring_view name, const EntryRecord& record);

// Calls take(record) for each entry of the open folder's search whose name matches pattern
// (every entry when it is empty; "." and ".." included where the system gives them), and
// gives the system's code when the search failed (none at its end). take returns false to end
// the search. A folder with no entry at all, such as an empty drive root, ends at once.
template <class Take>
DWORD SearchFolder(HANDLE folder, std::wstring_view pattern, Take take);

namespace detail {
constexpr ULONG kSearchBufferSize = 64 * 1024;
// One step of a search: fills buffer with records; ERROR_NO_MORE_FILES at the end.
DWORD SearchStep(HANDLE folder, void* buffer, ULONG size, std::wstring_view pattern, bool first);
EntryRecord RecordAt(const void* record);
std::size_t NextRecordOffset(const void* record);
}  // namespace detail

template <class Take>
DWORD SearchFolder(HANDLE folder, std::wstring_view pattern, Take take) {
  // Records are 8-byte aligned.
  const auto buffer =
      std::make_unique_for_overwrite<std::uint64_t[]>(detail::kSearchBufferSize / 8);
  for (bool first = true;; first = false) {
    const DWORD error =
        detail::SearchStep(folder, buffer.get(), detail::kSearchBufferSize, pattern, first);
    if (error == ERROR_NO_MORE_FILES) return ERROR_SUCCESS;
    if (error != ERROR_SUCCESS) return error;
    for (const char* at = reinterpret_cast<const char*>(buffer.get());;) {
      if (!take(detail::RecordAt(at))) return ERROR_SUCCESS;
      const std::size_t next = detail::NextRecordOffset(at);
      if (next == 0) break;
      at += next;
    }
  }
}

}  // namespace ledgerly::win32
