// The order of folders and files: Shell's method on the byte values of their names, in place,
// yielding to the host as it goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/run_host.h"

namespace ledgerly {

// Slot 0 belongs to the caller; results start at slot 1.
using NameList = std::vector<std::string>;

// The name of a slot of a NameList: its text.
struct TextItself {
  std::string_view operator()(const std::string& text) const { return text; }
};

// Whether every slot of list sorts no earlier than the one before it, yielding once per slot
// looked at; it stops at the first that does not.
template <class List, class NameOf>
bool InNameOrder(const List& list, RunHost& host, const NameOf& nameOf) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    host.PumpEvents();
    if (std::string_view(nameOf(list[i])) < std::string_view(nameOf(list[i - 1]))) return false;
  }
  return true;
}

// Orders every slot of list in place by the byte values of nameOf(slot) (Shell's method, gaps
// 1, 4, 13, 40, ...), yielding to the host once per shifted slot, and once per slot that needed
// no shift: a folder whose names come in order (as some file systems give them) would otherwise
// be ordered without a single yield. A list found in order first is left as it is: every pass
// would shift nothing, and on 200,000 folders the passes took some 200 ms of comparisons.
template <class List, class NameOf = TextItself>
void ShellSortNames(List& list, RunHost& host, NameOf nameOf = {}) {
  if (list.size() == 0 || InNameOrder(list, host, nameOf)) return;
  const std::size_t lo = 0;
  const std::size_t hi = list.size() - 1;
  std::size_t h = lo;
  while (h <= hi) h = 3 * h + 1;
  // The gaps are of the form 3k + 1, so h / 3 is h / 3 rounded to the nearest. The pass with
  // gap 0 would change nothing and is left out.
  for (h /= 3; h > lo; h /= 3) {
    for (std::size_t i = lo + h; i <= hi; ++i) {
      auto v = std::move(list[i]);
      std::size_t j = i;
      while (std::string_view(nameOf(v)) < std::string_view(nameOf(list[j - h]))) {
        list[j] = std::move(list[j - h]);
        j -= h;
        host.PumpEvents();
        if (j < h) break;
      }
      if (j == i) host.PumpEvents();
      list[j] = std::move(v);
    }
  }
}

}  // namespace ledgerly
