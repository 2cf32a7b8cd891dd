// gen_tree: builds a deterministic file tree for the benchmark.
//
//   gen_tree small|large|huge|wide DIR [--seed N] [--jobs N]
//
// The whole tree (folder shape, names, sizes, times) is planned first from one seeded generator,
// so the same preset and seed give the same tree whatever the number of jobs. Sizes up to several
// GB are made with ftruncate (sparse), so the tree costs inodes, not disk space.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Planning and creating are two separate passes over one Plan. On the main thread, PlanFolders and
// then PlanFiles fill it from a single Rng; the order matters, because files are spread over
// folders already planned and link targets depend on their depth. Folders are then made one by one
// in index order, so that they exist before several threads fill them, reading the Plan and
// changing nothing in it. A failed creating call ends the process through Fail and leaves on disk
// what was made so far.
struct Preset {
  std::string_view name;
  std::size_t folders;
  std::size_t files;
};

constexpr std::array kPresets = {
    Preset{"small", 2'000, 20'000},
    Preset{"large", 20'000, 200'000},
    Preset{"huge", 200'000, 2'000'000},
    // One folder of a million names: the window's work on a single folder's lines.
    Preset{"wide", 1, 1'000'000},
};

// splitmix64: tiny, fast and the same on every platform and library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // The increment is odd, so the state passes through all 2^64 values before it repeats. Each call
  // moves the state, so an added, removed or reordered draw changes everything planned after it.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); n > 0.
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

// Pick chooses by index: adding, removing or moving an entry here or in the two tables below
// changes the tree a seed gives.
constexpr std::array<std::string_view, 28> kWords = {
    "report",   "Photo",  "IMG",    "data",  "Budget",   "notes",    "README",
    "backup",   "draft",  "Résumé", "naïve", "日本語",   "ファイル", "Ünïcödé",
    "Ελληνικά", "Москва", "café",   "Ω",     "señor",    "Straße",   "ça va",
    "Final",    "final",  "FINAL",  "v2",    "My Files", "tmp",      "Übersicht",
};
constexpr std::array<std::string_view, 5> kSeparators = {" ", "_", "-", ".", ""};
constexpr std::array<std::string_view, 16> kExtensions = {
    ".txt", ".TXT",  ".jpg", ".JPEG", ".tar.gz", ".pdf", ".c",          ".h",
    ".mp4", ".docx", ".Txt", ".",     "",        ".md",  ".backup.old", ".日記",
};

// Changes the case of the ASCII letters only, so that multi-byte characters stay intact.
std::string Recase(std::string_view word, Rng& rng) {
  std::string out(word);
  // Two of the four draws keep the word as it is. The bytes of a multi-byte UTF-8 character are
  // all above 127, outside both ranges: "Résumé" in upper case becomes "RéSUMé".
  switch (rng.Below(4)) {
    case 0:
      for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      break;
    case 1:
      for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      break;
    default:
      break;
  }
  return out;
}

void AppendBase36(std::string& out, std::uint64_t value) {
  // The largest 64-bit value takes 13 digits in base 36, so the conversion cannot run out of room.
  // 35 gives "z", 46 gives "1a".
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, 36);
  (void)ec;
  out.append(digits, end);
}

// Every name carries its global number, so names never collide within a folder and are never
// "." or "..".
std::string MakeName(Rng& rng, std::uint64_t number, bool folder) {
  // Built left to right: perhaps a dot, one or two words, a separator that may be empty, the
  // number, then the ending. File number 46 can become "IMG_report-1a.txt".
  std::string name;
  if (rng.Chance(0.03)) name += '.';
  name += Recase(rng.Pick(kWords), rng);
  if (rng.Chance(0.4)) {
    name += rng.Pick(kSeparators);
    name += Recase(rng.Pick(kWords), rng);
  }
  name += rng.Pick(kSeparators);
  AppendBase36(name, number);
  if (!folder)
    name += rng.Pick(kExtensions);
  else if (rng.Chance(0.05))
    name += ".d";
  return name;
}

// The exponent is uniform, not the value, so every doubling between lo and hi is equally likely:
// from 1 to 65536, a draw of 0.5 gives 256. lo must be above 0; the fraction is dropped.
std::uint64_t LogUniform(Rng& rng, double lo, double hi) {
  return static_cast<std::uint64_t>(lo * std::pow(hi / lo, rng.Unit()));
}

std::uint64_t MakeSize(Rng& rng) {
  // One draw picks the class: 6% empty, 70% up to 64 KiB, 20% up to 64 MiB, 3.9% up to 1 GiB and
  // 0.1% up to 8 GiB.
  const double u = rng.Unit();
  if (u < 0.06) return 0;
  if (u < 0.76) return LogUniform(rng, 1, 64.0 * 1024);
  if (u < 0.96) return LogUniform(rng, 64.0 * 1024, 64.0 * 1024 * 1024);
  if (u < 0.999) return LogUniform(rng, 64.0 * 1024 * 1024, 1024.0 * 1024 * 1024);
  return LogUniform(rng, 1024.0 * 1024 * 1024, 8.0 * 1024 * 1024 * 1024);
}

struct Folder {
  // Index in Plan::folders, lower than the folder's own except for the root, which keeps 0.
  std::size_t parent = 0;
  int depth = 0;
  std::string path;  // relative to the tree's root; empty for the root
};

enum class Kind : std::uint8_t { Regular, Symlink };

struct File {
  std::string name;
  Kind kind = Kind::Regular;
  std::uint64_t size = 0;
  std::string target;  // of a symbolic link
  timespec mtime{};
  timespec atime{};
};

struct Plan {
  std::vector<Folder> folders;
  // Same length and order as folders: files[i] goes into folders[i], which CreateFiles relies on.
  std::vector<std::vector<File>> files;  // per folder
};

constexpr int kMaxDepth = 16;
// 2000-01-01 to 2025-01-01, UTC.
constexpr std::int64_t kTimeFrom = 946684800;
constexpr std::int64_t kTimeSpan = 1735689600 - kTimeFrom;

void PlanFolders(Plan& plan, std::size_t count, Rng& rng) {
  plan.folders.reserve(count);
  plan.folders.push_back(Folder{});
  for (std::size_t i = 1; i < count; ++i) {
    // Some chains below one of the last few folders, the rest anywhere, shallow ones preferred,
    // which keeps most folders within a dozen levels as on a real disk.
    std::size_t parent;
    // Drawn again while the parent is already at the deepest level, so no folder goes below
    // kMaxDepth. The loop can end because the shallow folders stay within reach of the draws from
    // all i.
    do {
      const double u = rng.Unit();
      if (u < 0.25) {
        // For i = 100 this gives 99 down to 70; for i = 5 the limit drops to 5, giving 4 down to
        // 0.
        parent = i - 1 - rng.Below(std::min<std::size_t>(i, 30));
      } else {
        parent = rng.Below(i);
        const std::size_t other = rng.Below(i);
        // Between 0.25 and 0.7 the shallower of the two draws wins; from 0.7 up the first one
        // stands.
        if (u < 0.7 && plan.folders[other].depth < plan.folders[parent].depth) parent = other;
      }
    } while (plan.folders[parent].depth >= kMaxDepth);
    Folder folder;
    folder.parent = parent;
    folder.depth = plan.folders[parent].depth + 1;
    folder.path = plan.folders[parent].path;
    if (!folder.path.empty()) folder.path += '/';
    folder.path += MakeName(rng, i, true);
    plan.folders.push_back(std::move(folder));
  }
}

// Some folders stay empty, a few are very full, the rest hold a handful to a few dozen files.
std::vector<double> FolderWeights(std::size_t count, Rng& rng) {
  std::vector<double> cumulative(count);
  double total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double u = rng.Unit();
    const double weight = u < 0.10    ? 0.0
                          : u < 0.998 ? 1.0 + static_cast<double>(rng.Below(20))
                                      : 2000.0;
    total += weight;
    // A running total: weights 0, 5, 0, 2000 give 0, 5, 5, 2005. A folder of weight 0 adds no
    // width, so PlanFiles' search passes over it.
    cumulative[i] = total;
  }
  return cumulative;
}

File MakeFile(Rng& rng, std::uint64_t number, const Plan& plan, std::size_t folder) {
  File file;
  file.name = MakeName(rng, number, false);
  if (rng.Chance(0.002)) {
    // Links are listed, never followed: some point to a folder above, one to nothing.
    file.kind = Kind::Symlink;
    // At most as many "../" as the folder is deep, so a target never climbs out of the tree: at
    // depth 3, zero to three of them.
    const int up = plan.folders[folder].depth;
    file.target.clear();
    for (int k = 0, n = static_cast<int>(rng.Below(static_cast<std::uint64_t>(up) + 1)); k < n; ++k)
      file.target += "../";
    file.target += rng.Chance(0.2) ? "missing target" : ".";
  } else {
    file.size = MakeSize(rng);
  }
  const std::int64_t seconds = kTimeFrom + static_cast<std::int64_t>(rng.Below(kTimeSpan));
  file.mtime = {static_cast<time_t>(seconds), static_cast<long>(rng.Below(1'000'000'000))};
  // Less than 365 days after the modification time, in whole seconds.
  file.atime = {static_cast<time_t>(seconds + static_cast<std::int64_t>(rng.Below(86400 * 365))),
                0};
  return file;
}

void PlanFiles(Plan& plan, std::size_t count, Rng& rng) {
  const std::vector<double> cumulative = FolderWeights(plan.folders.size(), rng);
  plan.files.assign(plan.folders.size(), {});
  for (std::size_t i = 0; i < count; ++i) {
    const double at = rng.Unit() * cumulative.back();
    // The first total above the drawn point: with totals 0, 5, 5, 2005, a point of 4.9 falls in
    // folder 1 and a point of 5 in folder 3.
    const std::size_t folder = static_cast<std::size_t>(
        std::upper_bound(cumulative.begin(), cumulative.end(), at) - cumulative.begin());
    // Rounding can bring the point up to the total itself, and the search then ends one past the
    // last folder.
    const std::size_t slot = std::min(folder, plan.folders.size() - 1);
    plan.files[slot].push_back(MakeFile(rng, i, plan, slot));
  }
}

// Prints errno, so it must be called before another call can change it. It ends the whole process,
// even from a worker thread.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "gen_tree: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

class Fd {
 public:
  // Takes ownership. A negative descriptor is accepted and never closed, so callers test get()
  // afterwards.
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

void CreateFolders(const Plan& plan, int root) {
  // A parent's index is lower than its child's, so it already exists here. Index 0 is the root,
  // which main has made.
  for (std::size_t i = 1; i < plan.folders.size(); ++i)
    if (mkdirat(root, plan.folders[i].path.c_str(), 0755) != 0) Fail(plan.folders[i].path);
}

void CreateFile(int dir, const File& file, const std::string& where) {
  // The order is fixed by the system calls: access time first, then modification time.
  const timespec times[2] = {file.atime, file.mtime};
  if (file.kind == Kind::Symlink) {
    // Without AT_SYMLINK_NOFOLLOW the times would go to the folder the link points to, or the call
    // would fail on a missing target.
    if (symlinkat(file.target.c_str(), dir, file.name.c_str()) != 0 ||
        utimensat(dir, file.name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
      Fail(where + file.name);
    return;
  }
  const Fd fd(openat(dir, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail(where + file.name);
  if (file.size > 0 && ftruncate(fd.get(), static_cast<off_t>(file.size)) != 0)
    Fail(where + file.name);
  // Set last, because ftruncate changes the modification time.
  if (futimens(fd.get(), times) != 0) Fail(where + file.name);
}

void CreateFiles(const Plan& plan, int root, unsigned jobs) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // fetch_add hands each index to one thread only, so a folder's files are all made by the same
    // thread.
    for (std::size_t i; (i = next.fetch_add(1)) < plan.folders.size();) {
      if (plan.files[i].empty()) continue;
      const std::string& path = plan.folders[i].path;
      // The root is duplicated because Fd closes what it holds, and the other threads still need
      // the original.
      const Fd dir(path.empty() ? dup(root)
                                : openat(root, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (dir.get() < 0) Fail(path);
      for (const File& file : plan.files[i]) CreateFile(dir.get(), file, path + '/');
    }
  };
  // Declared after next and work, so it is destroyed first: its destructor joins the threads while
  // both still exist.
  std::vector<std::jthread> threads;
  for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(work);
}

int Usage() {
  std::fprintf(stderr, "usage: gen_tree small|large|huge|wide DIR [--seed N] [--jobs N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string_view preset_name = argv[1];
  const std::string dir = argv[2];
  std::uint64_t seed = 20050727;
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound. The upper
  // bound of 8 applies to this default, not to --jobs.
  unsigned jobs = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--jobs")
      jobs = std::max(1u, static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10)));
    else
      return Usage();
  }
  const auto preset = std::find_if(kPresets.begin(), kPresets.end(),
                                   [&](const Preset& p) { return p.name == preset_name; });
  if (preset == kPresets.end()) return Usage();

  Rng rng(seed);
  Plan plan;
  PlanFolders(plan, preset->folders, rng);
  PlanFiles(plan, preset->files, rng);

  // mkdir fails on an existing path, so a tree is never mixed with older files. Planning is over
  // by now and has touched nothing on disk.
  if (mkdir(dir.c_str(), 0755) != 0) Fail(dir + " (it must not exist yet)");
  const Fd root(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) Fail(dir);
  CreateFolders(plan, root.get());
  CreateFiles(plan, root.get(), jobs);

  std::size_t files = 0;
  for (const auto& list : plan.files) files += list.size();
  // data() can be printed with %s because each preset's name is a whole string literal, ended by a
  // null character.
  std::printf("%s: %zu folders, %zu files in %s\n", preset->name.data(), plan.folders.size(), files,
              dir.c_str());
  return 0;
}
