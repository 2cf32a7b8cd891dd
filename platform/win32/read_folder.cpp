// Folder searches and exact lookups. A search keeps the record of every entry it reads, so that
// the lookups of the files just found are answered from it without a second system call each.
#include <memory>
#include <unordered_map>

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

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// What the latest search of a thread read: its folder (ending in '\') and each entry's record.
struct FolderRecords {
  std::string folder;
  std::unordered_map<std::string, FileInfo, TextHash, std::equal_to<>> entries;
};

// The records of the latest search started on this thread; a new search replaces them, so
// that no lookup is answered from an older reading of a folder than the latest.
std::shared_ptr<FolderRecords>& ThreadRecords() {
  thread_local std::shared_ptr<FolderRecords> records;
  return records;
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// A reparse point (symbolic link, junction) is never a folder: it is not walked into.
bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

FileInfo InfoOf(const WIN32_FIND_DATAW& data) {
  FileInfo info;
  info.isFolder = IsRealFolder(data.dwFileAttributes);
  info.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  info.creationTime = win32::FromFileTime(data.ftCreationTime);
  info.lastWriteTime = win32::FromFileTime(data.ftLastWriteTime);
  info.lastAccessTime = win32::FromFileTime(data.ftLastAccessTime);
  return info;
}

UniqueFind StartSearch(const std::wstring& pattern, WIN32_FIND_DATAW& data, DWORD flags) {
  HANDLE handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, flags);
  return UniqueFind(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

bool IsFolderPath(std::string_view path) {
  const DWORD attributes = GetFileAttributesW(win32::SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class Win32Search : public DirectorySearch {
 public:
  Win32Search(UniqueFind search, const WIN32_FIND_DATAW& first,
              std::shared_ptr<FolderRecords> records)
      : search_(std::move(search)), records_(std::move(records)) {
    Take(first);
  }
  const FindData& Current() const override { return current_; }
  bool Next() override {
    if (!FindNextFileW(search_.get(), &data_)) {
      const DWORD error = GetLastError();
      if (error != ERROR_NO_MORE_FILES) error_ = error;
      return false;
    }
    Take(data_);
    return true;
  }
  std::string Failure() const override {
    return error_ == ERROR_SUCCESS ? std::string() : win32::SystemMessage(error_);
  }

 private:
  void Take(const WIN32_FIND_DATAW& data) {
    win32::Utf8Into(data.cFileName, current_.fileName);
    current_.isFolder = IsRealFolder(data.dwFileAttributes);
    if (!IsDotEntry(current_.fileName)) {
      records_->entries.insert_or_assign(current_.fileName, InfoOf(data));
    }
  }

  UniqueFind search_;
  std::shared_ptr<FolderRecords> records_;
  WIN32_FIND_DATAW data_{};
  FindData current_;
  DWORD error_ = ERROR_SUCCESS;
};

}  // namespace

void Win32Platform::EndEntry() { ThreadRecords().reset(); }

SearchHandle Win32Platform::FindFirst(std::string_view folder, std::string& failure) {
  failure.clear();
  auto records = std::make_shared<FolderRecords>();
  records->folder.assign(folder);
  if (!folder.ends_with('\\')) records->folder += '\\';
  ThreadRecords() = records;

  WIN32_FIND_DATAW first{};
  UniqueFind search =
      StartSearch(win32::SystemPath(records->folder + '*'), first, FIND_FIRST_EX_LARGE_FETCH);
  if (!search) {
    const DWORD error = GetLastError();
    // Nothing matched in a folder that is there: an empty drive root, which has no "." either.
    if (error == ERROR_FILE_NOT_FOUND && IsFolderPath(records->folder)) return nullptr;
    failure = win32::SystemMessage(error);
    return nullptr;
  }
  return std::make_unique<Win32Search>(std::move(search), first, std::move(records));
}

std::optional<FileInfo> Win32Platform::Lookup(std::string_view path) {
  while (path.size() > 1 && path.ends_with('\\')) path.remove_suffix(1);
  // A wildcard would match other names than the one asked for; a drive alone ("C:") names the
  // current folder there, and a root is no entry of any folder.
  if (path.empty() || path.ends_with(':') || path.find_first_of("*?") != std::string_view::npos) {
    return std::nullopt;
  }
  if (const auto& records = ThreadRecords(); records) {
    const std::size_t cut = path.rfind('\\');
    if (cut != std::string_view::npos && path.substr(0, cut + 1) == records->folder) {
      const auto found = records->entries.find(path.substr(cut + 1));
      if (found != records->entries.end()) return found->second;
    }
  }
  WIN32_FIND_DATAW data{};
  if (!StartSearch(win32::SystemPath(path), data, 0)) return std::nullopt;
  return InfoOf(data);
}

}  // namespace ledgerly
