/*
 * Works out how many CPUs the process may really use: the size of its affinity mask, lowered to
 * its cgroup CPU quota where one is set. The quota search first learns from /proc/self/cgroup
 * which cgroup the process is in, then from /proc/self/mountinfo where that hierarchy is mounted,
 * and walks from that folder up to the mount point, keeping the least quota. The v2 and v1
 * hierarchies share this walk and differ only in the function that reads one folder. A file that
 * can't be read or parsed counts as no limit, so a failure never lowers the result.
 */
#include "platform/posix/cpus.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cpus.h"

namespace ledgerly {

namespace posix {

namespace {

// The result is a view into text, so it lives no longer than the caller's buffer.
std::string_view Trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The whole trimmed text must be one decimal number that fits. "max" therefore gives nothing,
// while "-1" parses and is turned down later by CpusOf.
std::optional<std::int64_t> Number(std::string_view text) {
  text = Trimmed(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<unsigned> CpusOf(std::optional<std::int64_t> quota,
                               std::optional<std::int64_t> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  // Quotient and remainder are taken apart because adding period - 1 to a huge quota could
  // overflow. 150000 over 100000 gives 1 + 1 = 2; 50000 over 100000 gives 0 + 1 = 1.
  const std::int64_t whole = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<unsigned>(std::clamp<std::int64_t>(whole, 1, UINT_MAX));
}

// A small file whole (the kernel's files here are a page or a few); nothing when unreadable.
std::optional<std::string> ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  // got still holds the last read's result here: 0 at the end of the file, negative on an error,
  // when the part already read is dropped.
  if (got < 0) return std::nullopt;
  return text;
}

// Empty parts are kept, so a text ending in the separator yields a last empty part and an empty
// text yields one empty part. The parts are views into text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Whole items are compared, so "cpu" is not found in "cpuset,cpuacct".
bool HasItem(std::string_view list, std::string_view item) {
  for (const std::string_view part : Split(list, ',')) {
    if (part == item) return true;
  }
  return false;
}

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash, and all be octal digits; otherwise it is copied
    // as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out +=
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

struct Hierarchy {
  std::string cgroup;     // the process's cgroup in it, as /proc/self/cgroup names it
  std::string mountRoot;  // the part of the hierarchy mounted, and where
  std::string mountPoint;
  bool found = false;
};

// The quota of the folder's cgroup; nothing when none is set there.
using QuotaOf = std::optional<unsigned> (*)(const std::string& folder);

std::optional<unsigned> V2Quota(const std::string& folder) {
  const auto text = ReadFile(folder + "/cpu.max");
  return text ? CpusOfCpuMax(*text) : std::nullopt;
}

std::optional<unsigned> V1Quota(const std::string& folder) {
  const auto quota = ReadFile(folder + "/cpu.cfs_quota_us");
  const auto period = ReadFile(folder + "/cpu.cfs_period_us");
  return quota && period ? CpusOfCfsQuota(*quota, *period) : std::nullopt;
}

// The least quota from the process's cgroup up to the mount's root: a parent's limit holds for
// everything below it.
std::optional<unsigned> LeastOnTheWayUp(const Hierarchy& hierarchy, std::string_view prefix,
                                        QuotaOf quotaOf) {
  if (!hierarchy.found) return std::nullopt;
  std::string_view below = hierarchy.cgroup;
  if (hierarchy.mountRoot != "/") {
    // Only the mounted part can be read; a cgroup outside it is not ours to see.
    if (!below.starts_with(hierarchy.mountRoot)) return std::nullopt;
    below.remove_prefix(hierarchy.mountRoot.size());
    // The prefix must end at a component's end: with root "/a", the cgroup "/ab" starts with it
    // but lies outside.
    if (!below.empty() && below.front() != '/') return std::nullopt;
  }
  while (!below.empty() && below.back() == '/') below.remove_suffix(1);
  const std::string top = std::string(prefix) + hierarchy.mountPoint;
  std::optional<unsigned> least;
  // With root "/a" and cgroup "/a/b/c", below runs through "/b/c", "/b" and "", the last being the
  // mount point itself. Reaching "" relies on below starting with '/' whenever it isn't empty.
  for (;;) {
    if (const auto quota = quotaOf(top + std::string(below)))
      least = std::min(least.value_or(UINT_MAX), *quota);
    if (below.empty()) return least;
    below = below.substr(0, below.rfind('/'));
  }
}

}  // namespace

std::optional<unsigned> CpusOfCpuMax(std::string_view cpuMax) {
  const std::vector<std::string_view> fields = Split(Trimmed(cpuMax), ' ');
  if (fields.size() != 2) return std::nullopt;
  return CpusOf(Number(fields[0]), Number(fields[1]));
}

std::optional<unsigned> CpusOfCfsQuota(std::string_view quota, std::string_view period) {
  return CpusOf(Number(quota), Number(period));
}

std::optional<unsigned> CgroupCpuQuota(std::string_view prefix) {
  const auto cgroups = ReadFile(std::string(prefix) + "/proc/self/cgroup");
  const auto mounts = ReadFile(std::string(prefix) + "/proc/self/mountinfo");
  if (!cgroups || !mounts) return std::nullopt;
  Hierarchy v2;
  Hierarchy v1;
  // hierarchy-ID:controller-list:cgroup-path; v2's is "0::PATH".
  for (const std::string_view line : Split(*cgroups, '\n')) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    // Also skips the empty part after the file's last newline. Only the first two colons divide
    // the line, so the path may hold more.
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (id == "0" && controllers.empty())
      v2.cgroup = path;
    else if (HasItem(controllers, "cpu"))
      v1.cgroup = path;
  }
  // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
  for (const std::string_view line : Split(*mounts, '\n')) {
    const std::vector<std::string_view> fields = Split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // The number of optional fields varies, so the type is found from the dash; requiring four
    // fields from there on keeps dash[1] and dash[3] in range.
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    Hierarchy* hierarchy = nullptr;
    if (type == "cgroup2" && !v2.cgroup.empty())
      hierarchy = &v2;
    else if (type == "cgroup" && !v1.cgroup.empty() && HasItem(dash[3], "cpu"))
      hierarchy = &v1;
    // The first fitting mount of a hierarchy is kept and later ones are ignored.
    if (hierarchy == nullptr || hierarchy->found) continue;
    // Unescaping has to follow the split, since a decoded space would otherwise cut the path in
    // two.
    hierarchy->mountRoot = Unescaped(fields[3]);
    hierarchy->mountPoint = Unescaped(fields[4]);
    hierarchy->found = true;
  }
  const std::optional<unsigned> a = LeastOnTheWayUp(v2, prefix, V2Quota);
  const std::optional<unsigned> b = LeastOnTheWayUp(v1, prefix, V1Quota);
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

}  // namespace posix

namespace {

// The CPUs in the process's affinity mask, in a set as large as the system needs.
unsigned AffinityCount() {
  // The set doubles from CPU_SETSIZE up to 1 << 20 CPUs as long as the kernel calls it too small;
  // any other failure falls back to the count of online CPUs.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const bool got = sched_getaffinity(0, size, set) == 0;
    const int count = got ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got) return static_cast<unsigned>(std::max(count, 1));
    if (errno != EINVAL) break;  // EINVAL: the set is smaller than the kernel's
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace

unsigned AllowedCpuCount() {
  unsigned count = AffinityCount();
  // A quota can only lower the count: 8 CPUs in the mask and a quota worth 2 give 2, while a quota
  // worth 16 leaves 8.
  if (const auto quota = posix::CgroupCpuQuota()) count = std::min(count, *quota);
  return std::max(count, 1u);
}

}  // namespace ledgerly
