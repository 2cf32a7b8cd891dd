// The CPUs the process may use on Windows: its affinity mask.
#include <gtest/gtest.h>
#include <windows.h>

#include <bit>

#include "engine/workers.h"
#include "platform/cpus.h"

namespace ledgerly {
namespace {

unsigned Cpus(DWORD_PTR mask) {
  return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(mask)));
}

// The mask the process had, set again however the test ends.
class AffinityKept {
 public:
  AffinityKept() { GetProcessAffinityMask(GetCurrentProcess(), &process_, &system_); }
  ~AffinityKept() { SetProcessAffinityMask(GetCurrentProcess(), process_); }
  AffinityKept(const AffinityKept&) = delete;
  AffinityKept& operator=(const AffinityKept&) = delete;
  DWORD_PTR Process() const { return process_; }

 private:
  DWORD_PTR process_ = 0;
  DWORD_PTR system_ = 0;
};

TEST(Win32AllowedCpuCount, CountsTheProcessAffinityMaskDownToOneCpu) {
  const AffinityKept kept;
  ASSERT_NE(kept.Process(), 0u);
  EXPECT_EQ(AllowedCpuCount(), Cpus(kept.Process()));
  // Only the lowest CPU of those allowed, as a start on one core would give it.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), kept.Process() & (~kept.Process() + 1)));
  EXPECT_EQ(AllowedCpuCount(), 1u);
  EXPECT_EQ(ReaderThreadCount(nullptr), 1u);
}

}  // namespace
}  // namespace ledgerly
