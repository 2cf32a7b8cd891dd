// The Linux parts of AllowedCpuCount (platform/cpus.h): the CPU quota of the process's cgroups.
#pragma once

#include <optional>
#include <string_view>

namespace ledgerly::posix {

// CPUs' worth of time a quota gives per period: rounded up, at least 1; nothing for no quota
// (cgroup v2 "max", v1 -1) or a text that is not a quota.
// cgroup v2 cpu.max: "QUOTA PERIOD" or "max PERIOD".
std::optional<unsigned> CpusOfCpuMax(std::string_view cpuMax);
// cgroup v1 cpu.cfs_quota_us and cpu.cfs_period_us.
std::optional<unsigned> CpusOfCfsQuota(std::string_view quota, std::string_view period);

// The least quota on the way from the process's cgroups (v2, and v1's cpu controller) up to
// the roots of their hierarchies, as /proc/self/cgroup and /proc/self/mountinfo place them;
// nothing where none is set. Every path is read below prefix, which only tests set.
std::optional<unsigned> CgroupCpuQuota(std::string_view prefix = "");

}  // namespace ledgerly::posix
