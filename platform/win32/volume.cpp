// Volume roots, labels and space.
#include <vector>

#include "platform/win32/platform.h"
#include "platform/win32/text.h"

namespace ledgerly {

namespace {

// The folder that holds path, ending in '\' ("C:\x\y\" gives "C:\x\", "C:\" gives nothing).
std::string ParentFolder(std::string_view path) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  const std::size_t cut = path.rfind('\\');
  if (cut == std::string_view::npos) return {};
  return std::string(path.substr(0, cut + 1));
}

}  // namespace

std::string Win32Platform::VolumeRoot(std::string_view path) {
  const std::wstring wide = win32::SystemPath(path);
  if (wide.empty()) return {};
  // The root is never longer than the path, with a '\' added.
  std::vector<wchar_t> root(wide.size() + 2, L'\0');
  if (!GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size()))) return {};
  return win32::Utf8(win32::UsualPath(root.data()));
}

std::string Win32Platform::VolumeLabel(std::string_view root) {
  if (root.empty()) return {};
  wchar_t label[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(win32::SystemPath(root).c_str(), label,
                             static_cast<DWORD>(std::size(label)), nullptr, nullptr, nullptr,
                             nullptr, 0)) {
    return {};
  }
  return win32::Utf8(label);
}

std::optional<DiskSpace> Win32Platform::DriveSpace(std::string_view path) {
  // A path that is gone answers with the space of its nearest folder that is still there.
  for (std::string current(path); !current.empty(); current = ParentFolder(current)) {
    ULARGE_INTEGER available;
    ULARGE_INTEGER total;
    if (GetDiskFreeSpaceExW(win32::SystemPath(current).c_str(), &available, &total, nullptr)) {
      return DiskSpace{available.QuadPart, total.QuadPart};
    }
  }
  return std::nullopt;
}

}  // namespace ledgerly
