// ShellSortNames against std::sort on arbitrary lists of names: the same order, every name kept.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/run_host.h"
#include "engine/shell_sort.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

class CountingHost : public ledgerly::RunHost {
 public:
  long pumps = 0;
  void ShowPhase(std::string_view) override {}
  void DispListFile(std::string_view) override {}
  void MessageDisp(std::string_view) override {}
  void PumpEvents() override { ++pumps; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The names are the input's pieces between newlines, the first one slot 0.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ledgerly::NameList names;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
    names.emplace_back(text.substr(at, end - at));
  }
  names.emplace_back(text.substr(at));

  ledgerly::NameList expected = names;
  std::sort(expected.begin(), expected.end());
  CountingHost host;
  ledgerly::ShellSortNames(names, host);
  LEDGERLY_CHECK(names == expected, text);
  // One yield per shifted slot: never more than the pairs of slots there are, per gap.
  const auto n = static_cast<long>(names.size());
  LEDGERLY_CHECK(host.pumps <= n * n, text);
  return 0;
}
