// Descriptors and path resolution for the POSIX platform, including paths longer than the
// kernel takes in one call.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace ledgerly::posix {

// Owns one file descriptor and closes it when it goes.
class UniqueDescriptor {
 public:
  UniqueDescriptor() = default;
  explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor) {}
  UniqueDescriptor(UniqueDescriptor&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, -1)) {}
  UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.descriptor_, -1));
    return *this;
  }
  UniqueDescriptor(const UniqueDescriptor&) = delete;
  UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
  ~UniqueDescriptor() { Reset(); }

  int Get() const { return descriptor_; }
  bool Valid() const { return descriptor_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(descriptor_, -1); }
  void Reset(int descriptor = -1);

 private:
  int descriptor_ = -1;
};

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};
// An open directory stream, closed when it goes.
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;

// The path without its trailing slashes; "/" stays "/".
std::string_view TrimTrailingSlashes(std::string_view path);

// The folder that holds path ("/a/b" gives "/a", "/a" gives "/", "a" gives "."); empty for "/",
// "." and an empty path, which have none to give.
std::string ParentPath(std::string_view path);

// Opens path with flags (O_CLOEXEC is added). A path too long for one kernel call is opened
// piece by piece, each piece relative to the folder opened before it; links in the pieces are
// resolved as the kernel does for a whole path, and flags such as O_NOFOLLOW apply to the last
// component only. Gives an invalid descriptor with errno set on failure.
UniqueDescriptor OpenPath(std::string_view path, int flags);

// Opens relative, a path below the folder open as base, with flags (O_CLOEXEC is added), so
// that no symbolic link on it is followed and it cannot lead out of base: the kernel resolves
// it (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS). Gives an invalid descriptor with
// errno set on failure; ENOSYS or EPERM when the kernel or a seccomp filter refuses openat2.
UniqueDescriptor OpenBeneathByKernel(int base, std::string_view relative, int flags);

// The same where openat2 is missing: each component is opened with O_NOFOLLOW | O_DIRECTORY
// relative to the one before it; a ".." component is refused with EXDEV.
UniqueDescriptor OpenBeneathByComponents(int base, std::string_view relative, int flags);

}  // namespace ledgerly::posix
