// How many CPUs the process may run on, from the system the build is for (platform/posix,
// platform/win32). Apart from the Platform object: the engine needs it before a run has one,
// to size its pool of readers.
#pragma once

namespace ledgerly {

// The CPUs the process's affinity allows, fewer where a CPU quota gives it less time (a Linux
// cgroup's); at least 1.
unsigned AllowedCpuCount();

}  // namespace ledgerly
