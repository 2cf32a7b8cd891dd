// A real temporary folder tree, removed with everything in it when the object goes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace ledgerly::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ledgerly-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempTree() {
    // Give back every permission a test took away, so that the tree can be removed.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
    }
    chmod(root_.c_str(), 0700);
    std::filesystem::remove_all(root_, error);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // The root as a folder-list entry: absolute, ending in '/'.
  std::string Entry() const { return root_.string() + '/'; }
  std::filesystem::path Path(const std::string& relative) const { return root_ / relative; }

  std::filesystem::path Dir(const std::string& relative) {
    std::filesystem::create_directories(Path(relative));
    return Path(relative);
  }
  std::filesystem::path File(const std::string& relative, const std::string& content = "") {
    const auto path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::filesystem::path Link(const std::string& relative, const std::string& target) {
    const auto path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::create_symlink(target, path);
    return path;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace ledgerly::testing
