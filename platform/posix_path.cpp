#include "platform/posix_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace ledgerly::posix {

namespace {

// The longest text one call takes: PATH_MAX counts the terminating NUL.
constexpr std::size_t kMaxPiece = PATH_MAX - 1;

std::string_view SkipLeadingSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}

}  // namespace

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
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

UniqueFd OpenPath(std::string_view path, int flags) {
  flags |= O_CLOEXEC;
  if (path.size() <= kMaxPiece) return UniqueFd(open(std::string(path).c_str(), flags));

  // Each piece ends at a '/' so that no component is split; every piece but the last is a
  // folder, opened only to resolve the next piece from.
  UniqueFd folder;
  std::string_view rest = path;
  while (rest.size() > kMaxPiece) {
    const std::size_t cut = rest.rfind('/', kMaxPiece);
    if (cut == std::string_view::npos) {
      errno = ENAMETOOLONG;
      return {};
    }
    const std::string piece(cut == 0 ? std::string_view("/") : rest.substr(0, cut));
    UniqueFd next(openat(folder.Valid() ? folder.Get() : AT_FDCWD, piece.c_str(),
                         O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!next.Valid()) return {};
    folder = std::move(next);
    rest = SkipLeadingSlashes(rest.substr(cut));
  }
  const std::string last(rest.empty() ? std::string_view(".") : rest);
  return UniqueFd(openat(folder.Get(), last.c_str(), flags));
}

}  // namespace ledgerly::posix
