// The CPUs the process may use: its affinity, and the CPU quota of its cgroups.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/cpus.h"
#include "platform/posix/cpus.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;

// Each text is a quota and a period, as in cgroup v2's cpu.max. 150000 over 100000 is 1.5 and
// gives 2, 200001 over 100000 gives 3, and even 1 over 100000 still gives 1.
TEST(CpuQuota, IsTheQuotaOverThePeriodRoundedUpAndAtLeastOne) {
  const struct {
    const char* cpuMax;
    // No value stands both for "max" and for a text that does not parse, such as a period of 0, a
    // negative quota or a third number.
    std::optional<unsigned> cpus;
  } cases[] = {
      {"max 100000", std::nullopt},
      {"max 100000\n", std::nullopt},
      {"150000 100000", 2},
      {"50000 100000", 1},
      {"100000 100000\n", 1},
      {"200000 100000", 2},
      {"200001 100000", 3},
      {"1000 100000", 1},
      {"1 100000", 1},
      {"800000 50000", 16},
      {"", std::nullopt},
      {"max", std::nullopt},
      {"150000", std::nullopt},
      {"abc 100000", std::nullopt},
      {"150000 0", std::nullopt},
      {"-5 100000", std::nullopt},
      {"150000 100000 7", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cpuMax);
    EXPECT_EQ(posix::CpusOfCpuMax(c.cpuMax), c.cpus);
  }
  // cgroup v1 keeps quota and period in two files; -1 is no quota.
  EXPECT_EQ(posix::CpusOfCfsQuota("-1\n", "100000\n"), std::nullopt);
  // The two files' texts follow the same rounding as cpu.max: 1.5 becomes 2 and 0.5 becomes 1.
  EXPECT_EQ(posix::CpusOfCfsQuota("150000\n", "100000\n"), 2u);
  EXPECT_EQ(posix::CpusOfCfsQuota("50000\n", "100000\n"), 1u);
  EXPECT_EQ(posix::CpusOfCfsQuota("", "100000\n"), std::nullopt);
}

// /proc/self/cgroup, /proc/self/mountinfo and the cgroup files, in a folder standing for "/".
TEST(CgroupCpuQuota, TakesTheLeastQuotaFromTheProcesssCgroupUpToItsMountsRoot) {
  // The fourth field is the cgroup that the mount shows as its root, the fifth the folder it is
  // mounted on, and the type follows the lone dash. Cgroup /a/b therefore has its files in
  // sys/fs/cgroup/a/b.
  const std::string v2Mount = "30 20 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
  // The cpu controller's mount is told from memory's by the options at the end of the line, and
  // the unified mount by its type, cgroup2.
  const std::string v1Mounts =
      "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
      "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
      "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  // Each line is a number, the controllers and the cgroup's path; the one with no controllers is
  // v2's. The cpu controller's cgroup here is /x/y, whatever memory's is.
  const std::string v1Cgroups = "4:memory:/m\n2:cpu,cpuacct:/x/y\n0::/\n";
  // The expected count is the least over the levels read: "max" in a/b and 2.5 CPUs in a give 3.
  // In the memory row, its 50000 would give 1 if it were read by mistake, so 2 shows the right
  // hierarchy was taken. A mount whose root is /docker/abc leaves nothing of that same path to
  // append, and \040 in a mount point is an escaped space.
  const struct {
    const char* what;
    std::string cgroup;
    std::string mountinfo;
    std::map<std::string, std::string> files;
    std::optional<unsigned> cpus;
  } cases[] = {
      {"v2: the parent's limit holds below it",
       "0::/a/b\n",
       v2Mount,
       {{"sys/fs/cgroup/a/b/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/a/cpu.max", "250000 100000\n"}},
       3},
      {"v2: the tighter of two",
       "0::/a/b\n",
       v2Mount,
       {{"sys/fs/cgroup/a/b/cpu.max", "50000 100000\n"},
        {"sys/fs/cgroup/a/cpu.max", "400000 100000\n"}},
       1},
      {"v2: no quota anywhere",
       "0::/a/b\n",
       v2Mount,
       {{"sys/fs/cgroup/a/b/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2: a container's cgroup, mounted as the root of its own",
       "0::/\n",
       v2Mount,
       {{"sys/fs/cgroup/cpu.max", "200000 100000\n"}},
       2},
      {"v2: mounted from a cgroup below the hierarchy's root",
       "0::/docker/abc\n",
       "30 20 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/cpu.max", "150000 100000\n"}},
       2},
      {"v2: mounted where the path has a space",
       "0::/a\n",
       "30 20 0:26 / /sys/fs/my\\040cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/my cgroup/a/cpu.max", "300000 100000\n"}},
       3},
      {"v1: the cpu controller's hierarchy, not memory's",
       v1Cgroups,
       v1Mounts,
       {{"sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/x/y/cpu.cfs_quota_us", "150000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/x/y/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/memory/m/cpu.cfs_quota_us", "50000\n"},
        {"sys/fs/cgroup/memory/m/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1 and v2 both: the tighter",
       v1Cgroups,
       v1Mounts,
       {{"sys/fs/cgroup/cpu,cpuacct/x/y/cpu.cfs_quota_us", "400000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/x/y/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/unified/cpu.max", "600000 100000\n"}},
       4},
      {"no cgroup file system mounted", "0::/a\n", "", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree for each row keeps one row's limits from being found by the next.
    TempTree root;
    root.File("proc/self/cgroup", c.cgroup);
    root.File("proc/self/mountinfo", c.mountinfo);
    // The paths have no leading slash since they lie below the temporary root. Levels without a
    // file here set no limit.
    for (const auto& [path, text] : c.files) root.File(path, text);
    EXPECT_EQ(posix::CgroupCpuQuota(root.Root().string()), c.cpus);
  }
}

TEST(AllowedCpuCount, IsAtLeastOneAndAtMostTheAffinitysCpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 asks for the calling thread's own affinity.
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const unsigned count = AllowedCpuCount();
  EXPECT_GE(count, 1u);
  // The affinity is only an upper bound, as a quota on the machine running the test may lower the
  // count further.
  EXPECT_LE(count, static_cast<unsigned>(CPU_COUNT(&set)));
}

// As under "taskset -c N": a child of the test, pinned to one of the CPUs the test may use,
// exits with its count.
TEST(AllowedCpuCount, IsOneForAProcessPinnedToOneCpu) {
  // The pinning happens in a child process, so the other tests keep their CPUs. Exit codes 100 and
  // 101 tell a failed affinity call from a wrong count. A quota cannot disturb the expected 1,
  // because it is never rounded below one CPU.
  EXPECT_EXIT(
      {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) std::_Exit(100);
        int first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) std::_Exit(101);
        std::_Exit(static_cast<int>(AllowedCpuCount()));
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace ledgerly
