// A real temporary folder tree for the Win32 backend's tests, made through the system's wide
// calls in the long form (so that names in any script, names ending in a dot or a space and
// paths of any length reach the disk as they are) and removed with everything in it when the
// object goes.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/win32/text.h"
#include "platform/win32/time.h"

namespace ledgerly::testing {

class Win32Tree {
 public:
  Win32Tree() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
    const std::string base = win32::Utf8(std::wstring_view(temp, length));
    for (unsigned attempt = GetCurrentProcessId() * 7919u;; ++attempt) {
      root_ = base + "ledgerly-test-" + std::to_string(attempt);
      if (CreateDirectoryW(win32::LongFormPath(root_).c_str(), nullptr)) break;
      if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make " + root_);
    }
  }
  ~Win32Tree() { Remove(root_); }
  Win32Tree(const Win32Tree&) = delete;
  Win32Tree& operator=(const Win32Tree&) = delete;

  // The root as a folder-list entry: absolute, ending in '\'.
  std::string Entry() const { return root_ + '\\'; }
  std::string Path(const std::string& relative) const { return root_ + '\\' + relative; }

  // Makes the folder and the folders above it below the root; gives its path.
  std::string Dir(const std::string& relative) {
    for (std::size_t cut = 0; (cut = relative.find('\\', cut + 1)) != std::string::npos;) {
      CreateDirectoryW(win32::LongFormPath(Path(relative.substr(0, cut))).c_str(), nullptr);
    }
    const std::string path = Path(relative);
    if (!CreateDirectoryW(win32::LongFormPath(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot make folder " + path);
    }
    return path;
  }
  // Makes a file with that content, its folders first; gives its path.
  std::string File(const std::string& relative, const std::string& content = "") {
    if (const std::size_t cut = relative.rfind('\\'); cut != std::string::npos) {
      Dir(relative.substr(0, cut));
    }
    const std::string path = Path(relative);
    const HANDLE file = CreateFileW(win32::LongFormPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make file " + path);
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    CloseHandle(file);
    if (!wrote) throw std::runtime_error("cannot write file " + path);
    return path;
  }
  // Sets the last-write time of a file (Wine shows it as the creation time too).
  void SetWriteTime(const std::string& relative, std::int64_t utcSeconds) {
    const HANDLE file = CreateFileW(win32::LongFormPath(Path(relative)).c_str(),
                                    FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const auto time = win32::ToFileTime(utcSeconds);
    const bool set =
        file != INVALID_HANDLE_VALUE && time && SetFileTime(file, nullptr, nullptr, &*time);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!set) throw std::runtime_error("cannot set the time of " + relative);
  }
  void Delete(const std::string& relative) {
    DeleteFileW(win32::LongFormPath(Path(relative)).c_str());
  }

 private:
  static void Remove(const std::string& path) {
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW(win32::LongFormPath(path + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = win32::Utf8(data.cFileName);
        if (name == "." || name == "..") continue;
        const std::string inner = path + '\\' + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(inner);
        } else {
          DeleteFileW(win32::LongFormPath(inner).c_str());
        }
      } while (FindNextFileW(search, &data));
      FindClose(search);
    }
    RemoveDirectoryW(win32::LongFormPath(path).c_str());
  }

  std::string root_;
};

}  // namespace ledgerly::testing
