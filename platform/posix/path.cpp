#include "platform/posix/path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/posix/own_table.h"

namespace ledgerly::posix {

namespace {

// The longest text one call takes: PATH_MAX counts the terminating NUL.
constexpr std::size_t kMaxPiece = PATH_MAX - 1;

std::string_view SkipLeadingSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}

// The first component of path and what follows it, the slashes between them dropped.
std::pair<std::string_view, std::string_view> SplitFirst(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {path, {}};
  return {path.substr(0, slash), SkipLeadingSlashes(path.substr(slash))};
}

// The longest leading part of path that one kernel call takes and that ends at a component's
// end, and the rest; the whole path when it fits.
std::pair<std::string_view, std::string_view> SplitFittingPiece(std::string_view path) {
  if (path.size() <= kMaxPiece) return {path, {}};
  const std::size_t cut = path.rfind('/', kMaxPiece);
  if (cut == std::string_view::npos || cut == 0) return {path, {}};
  return {path.substr(0, cut), SkipLeadingSlashes(path.substr(cut))};
}

int OpenAt2(int base, const std::string& path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  return static_cast<int>(syscall(SYS_openat2, base, path.c_str(), &how, sizeof how));
}

}  // namespace

void UniqueDescriptor::Reset(int descriptor) {
  if (descriptor_ >= 0) CloseInThreadTable(descriptor_);
  descriptor_ = descriptor;
}

std::string_view TrimTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string ParentPath(std::string_view path) {
  const std::string_view trimmed = TrimTrailingSlashes(path);
  if (trimmed.empty() || trimmed == "/" || trimmed == ".") return {};
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(TrimTrailingSlashes(trimmed.substr(0, slash)));
}

UniqueDescriptor OpenPath(std::string_view path, int flags) {
  flags |= O_CLOEXEC;
  if (path.size() <= kMaxPiece) return UniqueDescriptor(open(std::string(path).c_str(), flags));

  // Each piece ends at a '/' so that no component is split; every piece but the last is a
  // folder, opened only to resolve the next piece from.
  UniqueDescriptor folder;
  std::string_view rest = path;
  while (rest.size() > kMaxPiece) {
    const std::size_t cut = rest.rfind('/', kMaxPiece);
    if (cut == std::string_view::npos) {
      errno = ENAMETOOLONG;
      return {};
    }
    const std::string piece(cut == 0 ? std::string_view("/") : rest.substr(0, cut));
    UniqueDescriptor next(openat(folder.Valid() ? folder.Get() : AT_FDCWD, piece.c_str(),
                                 O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!next.Valid()) return {};
    folder = std::move(next);
    rest = SkipLeadingSlashes(rest.substr(cut));
  }
  const std::string last(rest.empty() ? std::string_view(".") : rest);
  return UniqueDescriptor(openat(folder.Get(), last.c_str(), flags));
}

UniqueDescriptor OpenBeneathByKernel(int base, std::string_view relative, int flags) {
  relative = SkipLeadingSlashes(relative);
  // A path longer than one call takes is opened piece by piece, each piece beneath the one
  // opened before it.
  UniqueDescriptor folder;
  for (;;) {
    const auto [piece, rest] = SplitFittingPiece(relative);
    const int from = folder.Valid() ? folder.Get() : base;
    const int pieceFlags = rest.empty() ? flags | O_CLOEXEC : O_PATH | O_DIRECTORY | O_CLOEXEC;
    UniqueDescriptor next(
        OpenAt2(from, std::string(piece.empty() ? std::string_view(".") : piece), pieceFlags));
    if (!next.Valid() || rest.empty()) return next;
    folder = std::move(next);
    relative = rest;
  }
}

UniqueDescriptor OpenBeneathByComponents(int base, std::string_view relative, int flags) {
  relative = SkipLeadingSlashes(relative);
  UniqueDescriptor folder;
  for (;;) {
    const auto [name, rest] = SplitFirst(relative);
    if (name == "..") {
      errno = EXDEV;
      return {};
    }
    const int from = folder.Valid() ? folder.Get() : base;
    const int nameFlags = (rest.empty() ? flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC;
    UniqueDescriptor next(
        openat(from, std::string(name.empty() ? std::string_view(".") : name).c_str(), nameFlags));
    if (!next.Valid() || rest.empty()) return next;
    folder = std::move(next);
    relative = rest;
  }
}

}  // namespace ledgerly::posix
