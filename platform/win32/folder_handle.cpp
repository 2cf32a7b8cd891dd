#include "platform/win32/folder_handle.h"

#include <winternl.h>

#include <memory>
#include <optional>

#include "platform/win32/text.h"

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apcRoutine,
                                               PVOID apcContext, PIO_STATUS_BLOCK ioStatus,
                                               PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS informationClass,
                                               BOOLEAN returnSingleEntry, PUNICODE_STRING fileName,
                                               BOOLEAN restartScan);

namespace ledgerly::win32 {

namespace {

constexpr NTSTATUS kStatusNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kStatusNoSuchFile = static_cast<NTSTATUS>(0xC000000F);

constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Others may go on renaming and removing what the walk holds open.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name as the native calls take it; names are far shorter than its 32767 characters.
UNICODE_STRING Counted(std::wstring_view name) {
  UNICODE_STRING counted;
  counted.Buffer = const_cast<wchar_t*>(name.data());
  counted.Length = counted.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  return counted;
}

DWORD Win32Code(NTSTATUS status) { return RtlNtStatusToDosError(status); }

// Opens name relative to the folder open as base (base itself for an empty name), the name's
// last component itself where it is a reparse point.
OpenedFolder OpenRelative(HANDLE base, std::wstring_view name) {
  UNICODE_STRING counted = Counted(name);
  OBJECT_ATTRIBUTES attributes;
  // Case-sensitive: the name is the one the parent's search gave, and no other may be opened.
  InitializeObjectAttributes(&attributes, &counted, 0, base, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  const NTSTATUS status =
      NtOpenFile(&handle, kFolderAccess, &attributes, &io, kShareAll,
                 FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT |
                     FILE_SYNCHRONOUS_IO_NONALERT);
  if (!NT_SUCCESS(status)) return {nullptr, Win32Code(status)};
  return {UniqueHandle(handle), ERROR_SUCCESS};
}

// What the system knows of the open file, of the class asked for.
template <class Information>
NTSTATUS QueryInformation(HANDLE file, Information& information, FILE_INFORMATION_CLASS what) {
  IO_STATUS_BLOCK io{};
  return NtQueryInformationFile(file, &io, &information, sizeof information, what);
}

// Wine maps a Linux folder to a Windows one, and opens a symbolic link's target even where it
// is asked to open the link itself.
bool RunsUnderWine() {
  static const bool underWine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return underWine;
}

}  // namespace

namespace detail {

DWORD SearchStep(HANDLE folder, void* buffer, ULONG size, std::wstring_view pattern, bool first) {
  IO_STATUS_BLOCK io{};
  UNICODE_STRING counted = Counted(pattern);
  const NTSTATUS status = NtQueryDirectoryFile(
      folder, nullptr, nullptr, nullptr, &io, buffer, size, FileIdBothDirectoryInformation, FALSE,
      first && !pattern.empty() ? &counted : nullptr, first ? TRUE : FALSE);
  // A first step that finds nothing: no entry matches the pattern, or the folder has none at
  // all (a drive root has no "." either).
  if (status == kStatusNoMoreFiles || status == kStatusNoSuchFile) return ERROR_NO_MORE_FILES;
  if (!NT_SUCCESS(status)) return Win32Code(status);
  return ERROR_SUCCESS;
}

EntryRecord RecordAt(const void* at) {
  const auto* record = static_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(at);
  EntryRecord entry;
  entry.name = std::wstring_view(record->FileName, record->FileNameLength / sizeof(wchar_t));
  entry.attributes = record->FileAttributes;
  entry.size = static_cast<std::uint64_t>(record->EndOfFile.QuadPart);
  entry.creationTime.dwLowDateTime = record->CreationTime.LowPart;
  entry.creationTime.dwHighDateTime = static_cast<DWORD>(record->CreationTime.HighPart);
  entry.fileId = static_cast<std::uint64_t>(record->FileId.QuadPart);
  return entry;
}

std::size_t NextRecordOffset(const void* at) {
  return static_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(at)->NextEntryOffset;
}

}  // namespace detail

OpenedFolder OpenFolderByPath(std::string_view path) {
  HANDLE handle = CreateFileW(LongFormPath(path).c_str(), kFolderAccess, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, GetLastError()};
  OpenedFolder opened{UniqueHandle(handle), ERROR_SUCCESS};
  // Backup semantics open files too: only a folder is searched.
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return {nullptr, GetLastError()};
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return {nullptr, ERROR_DIRECTORY};
  return opened;
}

OpenedFolder ReopenFolder(HANDLE folder) { return OpenRelative(folder, {}); }

std::optional<EntryRecord> FindEntry(HANDLE parent, std::wstring_view name, DWORD& error) {
  std::optional<EntryRecord> found;
  // A name holding a wildcard (Linux allows "*" and "?") matches others too: the exact one
  // is picked out.
  error = SearchFolder(parent, name, [&](const EntryRecord& record) {
    if (record.name != name) return true;
    found = record;
    found->name = {};
    return false;
  });
  return found;
}

OpenedFolder OpenFoundFolder(HANDLE parent, std::wstring_view name, const EntryRecord& record) {
  if ((record.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return {nullptr, ERROR_CANT_RESOLVE_FILENAME};
  if (!IsRealFolder(record.attributes)) return {nullptr, ERROR_DIRECTORY};
  OpenedFolder opened = OpenRelative(parent, name);
  if (!opened.handle) return opened;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (const NTSTATUS status =
          QueryInformation(opened.handle.get(), tag, FileAttributeTagInformation);
      !NT_SUCCESS(status)) {
    return {nullptr, Win32Code(status)};
  }
  if (!IsRealFolder(tag.FileAttributes)) return {nullptr, ERROR_CANT_RESOLVE_FILENAME};
  if (RunsUnderWine()) {
    FILE_INTERNAL_INFORMATION id{};
    if (const NTSTATUS status = QueryInformation(opened.handle.get(), id, FileInternalInformation);
        !NT_SUCCESS(status)) {
      return {nullptr, Win32Code(status)};
    }
    if (static_cast<std::uint64_t>(id.IndexNumber.QuadPart) != record.fileId)
      return {nullptr, ERROR_CANT_RESOLVE_FILENAME};
  }
  return opened;
}

OpenedFolder OpenFolderIn(HANDLE parent, std::wstring_view name) {
  DWORD error = ERROR_SUCCESS;
  const std::optional<EntryRecord> record = FindEntry(parent, name, error);
  if (error != ERROR_SUCCESS) return {nullptr, error};
  if (!record) return {nullptr, ERROR_FILE_NOT_FOUND};
  return OpenFoundFolder(parent, name, *record);
}

}  // namespace ledgerly::win32
