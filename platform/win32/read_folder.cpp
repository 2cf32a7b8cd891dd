// Folder readings: every entry of a folder, with each file's size and creation time, from the
// records of one search of the folder's own handle. A folder below the entry's start folder is
// opened from the start folder's handle one name at a time, so that no reparse point on its
// path is followed, also when the tree changes while it is listed.
#include <memory>
#include <optional>

#include "platform/win32/folder_handle.h"
#include "platform/win32/held_folders.h"
#include "platform/win32/platform.h"
#include "platform/win32/text.h"
#include "platform/win32/time.h"

namespace ledgerly {

namespace {

struct FindCloser {
  void operator()(HANDLE handle) const { FindClose(handle); }
};
// An open search of the system, closed when it goes.
using UniqueFind = std::unique_ptr<void, FindCloser>;

bool IsDotEntry(std::wstring_view name) { return name == L"." || name == L".."; }

// Adds the entry of one record to reading; name is room kept from one record to the next.
void TakeRecord(const win32::EntryRecord& record, bool lookUpFiles, FolderReading& reading,
                std::string& name) {
  if (IsDotEntry(record.name)) return;
  win32::Utf8Into(record.name, name);
  FolderEntry& entry = reading.Add(name, win32::IsRealFolder(record.attributes));
  if (!lookUpFiles || entry.isFolder) return;
  entry.lookedUp = true;
  entry.size = record.size;
  entry.creationSeconds = win32::FromFileTime(record.creationTime).seconds;
}

// Whether folder (a trailing '\' allowed) names something that is there but is no folder: a
// file, or a reparse point looked up itself.
bool NamesNoFolder(std::string_view folder) {
  while (folder.size() > 1 && folder.ends_with('\\')) folder.remove_suffix(1);
  // A wildcard would match other names than the one asked for; a drive alone ("C:") names the
  // current folder there, and a root is no entry of any folder.
  if (folder.empty() || folder.ends_with(':') ||
      folder.find_first_of("*?") != std::string_view::npos) {
    return false;
  }
  WIN32_FIND_DATAW data{};
  const HANDLE found = FindFirstFileExW(win32::LongFormPath(folder).c_str(), FindExInfoBasic, &data,
                                        FindExSearchNameMatch, nullptr, 0);
  const UniqueFind search(found == INVALID_HANDLE_VALUE ? nullptr : found);
  return search && !win32::IsRealFolder(data.dwFileAttributes);
}

// The part of path below start (ending in '\'), without the '\' that ends it; nothing when
// path does not lie below it, an empty text for start itself.
std::optional<std::string_view> PathBelow(std::string_view start, std::string_view path) {
  if (start.empty() || !path.starts_with(start)) return std::nullopt;
  path.remove_prefix(start.size());
  while (path.ends_with('\\')) path.remove_suffix(1);
  return path;
}

// Opens relative, a path below the folder open as base, one name at a time from base's
// handle: never by a path, so that a reparse point put on it, even while the tree is read,
// is never gone through.
win32::OpenedFolder OpenBelow(HANDLE base, std::string_view relative) {
  // Each open searches its parent for the name: a handle of its own serves that search.
  win32::OpenedFolder folder = win32::ReopenFolder(base);
  while (folder.handle) {
    while (relative.starts_with('\\')) relative.remove_prefix(1);
    if (relative.empty()) break;
    const std::size_t end = std::min(relative.find('\\'), relative.size());
    folder = win32::OpenFolderIn(folder.handle.get(), win32::Wide(relative.substr(0, end)));
    relative.remove_prefix(end);
  }
  return folder;
}

}  // namespace

// The start folder as opened by its path (a link followed), and why it could not be opened;
// every folder below it is opened from this handle, one name at a time.
struct Win32Platform::EntryStart {
  std::string path;  // ending in '\'
  win32::OpenedFolder folder;
  win32::HeldFolders held;

  // Opens the folder at relative below the start folder: from its parent's handle and the
  // parent's record of it where the parent is held, else from the nearest folder above it
  // that is held open, or the start folder.
  win32::OpenedFolder Open(std::string_view relative) {
    if (!folder.handle) return {nullptr, folder.error};
    if (relative.empty()) return win32::ReopenFolder(folder.handle.get());
    const win32::HeldFolders::Nearest nearest = held.Take(relative);
    if (nearest.record)
      return win32::OpenFoundFolder(nearest.folder->get(), win32::Wide(nearest.rest),
                                    *nearest.record);
    return OpenBelow(nearest.folder ? nearest.folder->get() : folder.handle.get(), nearest.rest);
  }
};

void Win32Platform::BeginEntry(std::string_view startFolder) {
  const std::uint64_t ticket = entry_.Claim();
  auto entry = std::make_shared<EntryStart>();
  entry->path.assign(startFolder);
  if (!entry->path.ends_with('\\')) entry->path += '\\';
  // The start folder is the user's choice and is followed when it is a link; everything the
  // walk finds below it is reached from this handle, whatever later happens to the path.
  entry->folder = win32::OpenFolderByPath(entry->path);
  entry_.Install(ticket, std::move(entry));
}

void Win32Platform::EndEntry() { entry_.Clear(); }

Win32Platform::SharedEntry Win32Platform::CurrentEntry() const { return entry_.Current(); }

FolderReading Win32Platform::ReadFolder(std::string_view folder, bool lookUpFiles,
                                        const std::atomic<bool>& stop) {
  FolderReading reading;
  const SharedEntry entry = CurrentEntry();
  std::optional<std::string_view> relative;
  if (entry) relative = PathBelow(entry->path, folder);
  win32::OpenedFolder opened = relative ? entry->Open(*relative) : win32::OpenFolderByPath(folder);
  if (!opened.handle) {
    reading.error = win32::SystemError(opened.error);
    // No code tells a file named as a folder apart: Wine gives ERROR_INVALID_NAME for it as
    // for a wildcard in the path, and the systems differ among themselves.
    reading.noFolder = NamesNoFolder(folder);
    return reading;
  }
  std::string name;
  // The records of the subfolders of the entry's folders serve to open them.
  const bool holds = relative.has_value();
  win32::HeldFolders::Subfolders subfolders;
  bool stopped = false;
  const DWORD error = win32::SearchFolder(opened.handle.get(), {}, [&](auto record) {
    if (stop.load(std::memory_order_relaxed)) {
      stopped = true;
      return false;
    }
    TakeRecord(record, lookUpFiles, reading, name);
    if (holds && !IsDotEntry(record.name) && win32::IsRealFolder(record.attributes)) {
      record.name = {};
      subfolders.emplace(name, record);
    }
    return true;
  });
  if (error != ERROR_SUCCESS) reading.error = win32::SystemError(error);
  if (stopped) reading.error = std::make_error_code(std::errc::operation_canceled);
  if (holds && !stopped)
    entry->held.Hold(*relative, std::move(opened.handle), std::move(subfolders));
  return reading;
}

}  // namespace ledgerly
