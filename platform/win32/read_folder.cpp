// Folder readings: every entry of a folder, with each file's size and creation time, from the
// records of one search of the system.
#include <memory>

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

UniqueFind StartSearch(const std::wstring& pattern, WIN32_FIND_DATAW& data, DWORD flags) {
  HANDLE handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, flags);
  return UniqueFind(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// A reparse point (symbolic link, junction) is never a folder: it is not walked into.
bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool IsDotEntry(std::wstring_view name) { return name == L"." || name == L".."; }

// Adds the entry of one record to reading; name is room kept from one record to the next.
void TakeRecord(const WIN32_FIND_DATAW& data, bool lookUpFiles, FolderReading& reading,
                std::string& name) {
  if (IsDotEntry(data.cFileName)) return;
  win32::Utf8Into(data.cFileName, name);
  FolderEntry& entry = reading.Add(name, IsRealFolder(data.dwFileAttributes));
  if (!lookUpFiles || entry.isFolder) return;
  entry.lookedUp = true;
  entry.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  entry.creationSeconds = win32::FromFileTime(data.ftCreationTime).seconds;
}

bool IsFolderPath(std::string_view path) {
  const DWORD attributes = GetFileAttributesW(win32::SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
  return StartSearch(win32::LongFormPath(folder), data, 0) && !IsRealFolder(data.dwFileAttributes);
}

}  // namespace

FolderReading Win32Platform::ReadFolder(std::string_view folder, bool lookUpFiles,
                                        const std::atomic<bool>& stop) {
  FolderReading reading;
  std::string pattern(folder);
  if (!pattern.ends_with('\\')) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW data{};
  const UniqueFind search =
      StartSearch(win32::LongFormPath(pattern), data, FIND_FIRST_EX_LARGE_FETCH);
  if (!search) {
    const DWORD error = GetLastError();
    // Nothing matched in a folder that is there: an empty drive root, which has no "." either.
    if (error == ERROR_FILE_NOT_FOUND && IsFolderPath(folder)) return reading;
    reading.error = win32::SystemError(error);
    // No code tells a file named as a folder apart: Wine gives ERROR_INVALID_NAME for it as
    // for a wildcard in the path, and the systems differ among themselves.
    reading.noFolder = NamesNoFolder(folder);
    return reading;
  }
  std::string name;
  do {
    if (stop.load(std::memory_order_relaxed)) {
      reading.error = std::make_error_code(std::errc::operation_canceled);
      return reading;
    }
    TakeRecord(data, lookUpFiles, reading, name);
  } while (FindNextFileW(search.get(), &data));
  if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES)
    reading.error = win32::SystemError(error);
  return reading;
}

}  // namespace ledgerly
