/*
 * Counts the bits set in the process's affinity mask (0xB gives 3), or gives 1 without a usable
 * mask.
 */
#include "platform/cpus.h"

#include <windows.h>

#include <bit>

namespace ledgerly {

unsigned AllowedCpuCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
}

}  // namespace ledgerly
