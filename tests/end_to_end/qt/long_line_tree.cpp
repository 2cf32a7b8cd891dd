// long_line_tree: makes a tree whose listing is large but quick to create: few folders, long
// names (Japanese among them) two levels deep, empty files, so that every line of the listing
// is some 600 bytes and a listing of a hundred megabytes or more needs only a few hundred
// thousand files.
//
//   long_line_tree DIR FOLDERS FILES_PER_FOLDER
//
// DIR must not exist yet. The files go to DIR/<folder>/<subfolder>/.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The prefix made unique by the number, filled up with whole characters to about `bytes`.
std::string LongName(std::string_view prefix, int number, std::size_t bytes) {
  constexpr std::string_view kFiller = "-データ一覧-ledgerly";
  std::string name(prefix);
  name += std::to_string(number);
  while (name.size() + kFiller.size() <= bytes) name += kFiller;
  name.append(bytes - name.size(), 'x');
  return name;
}

bool Fail(const std::string& what) {
  std::fprintf(stderr, "long_line_tree: %s: %s\n", what.c_str(), std::strerror(errno));
  return false;
}

bool MakeFolder(int parent, const std::string& name) {
  return mkdirat(parent, name.c_str(), 0755) == 0 || Fail("mkdir " + name);
}

bool MakeFiles(int folder, int files) {
  for (int i = 0; i < files; ++i) {
    // Numbers from the top down, so that the listing has names to put in order.
    const std::string name = LongName("f", files - 1 - i, 200);
    const Fd fd(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return Fail("create " + name);
  }
  return true;
}

bool MakeFolderPair(int top, int number, int files) {
  const std::string folder = LongName("d", number, 200);
  const std::string sub = LongName("s", number, 200);
  if (!MakeFolder(top, folder)) return false;
  const Fd outer(openat(top, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (outer.get() < 0 || !MakeFolder(outer.get(), sub)) return Fail(folder);
  const Fd inner(openat(outer.get(), sub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (inner.get() < 0) return Fail(sub);
  return MakeFiles(inner.get(), files);
}

// Creating files costs the kernel's time, not ours: the folders go to several threads.
bool MakeTree(const char* root, int folders, int files) {
  if (mkdir(root, 0755) != 0) return Fail(root);
  const Fd top(open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.get() < 0) return Fail(root);
  const int jobs =
      static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  std::vector<char> ok(static_cast<std::size_t>(jobs), 1);
  {
    std::vector<std::jthread> workers;
    for (int job = 0; job < jobs; ++job) {
      workers.emplace_back([&, job] {
        for (int f = job; f < folders && ok[static_cast<std::size_t>(job)]; f += jobs)
          ok[static_cast<std::size_t>(job)] = MakeFolderPair(top.get(), f, files);
      });
    }
  }
  return std::all_of(ok.begin(), ok.end(), [](char done) { return done != 0; });
}

bool ParseCount(const char* text, int& count) {
  const std::string_view view(text);
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), count);
  return error == std::errc() && end == view.data() + view.size() && count >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  int folders = 0;
  int files = 0;
  if (argc != 4 || !ParseCount(argv[2], folders) || !ParseCount(argv[3], files)) {
    std::fprintf(stderr, "usage: long_line_tree DIR FOLDERS FILES_PER_FOLDER\n");
    return 2;
  }
  return MakeTree(argv[1], folders, files) ? 0 : 1;
}
