// UTC to local time with localtime_r's answers, without paying for a localtime_r call per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace ledgerly::posix {

// Local time is UTC plus an offset that changes only at the zone's transitions. The cache keeps
// the offset of aligned windows of 8192 seconds (about two hours and a quarter): a window whose
// first and last second have the same offset has no other in between, because offset changes
// lie days apart (the closest in the time zone database are four days apart), so at most one
// change could fall in a window and it would make the ends differ. In a window whose ends
// differ, each instant is converted by localtime_r itself. The offset is read
// from localtime_r's own fields rather than tm_gmtoff, so zones that count leap seconds stay
// exact: a leap second has no plain offset, and its window is never cached as plain.
// A window is checked only when it is asked for a second time, so that instants scattered over
// the years cost no more than localtime_r itself.
class LocalTimeCache {
 public:
  LocalTime Convert(std::int64_t seconds);

 private:
  static constexpr int kWindowBits = 13;  // 8192 seconds
  static constexpr std::size_t kSlots = 4096;

  enum class Window : unsigned char {
    kUnknown,  // not asked for yet
    kSeen,     // asked for once
    kPlain,    // one offset throughout
    kChanging  // holds a change of offset
  };
  struct Slot {
    std::int64_t window = 0;
    std::int64_t offset = 0;
    Window state = Window::kUnknown;
  };
  // What tzset() publishes; when it changes, the zone changed and the slots are dropped.
  struct ZoneState {
    const char* standardName = nullptr;
    const char* daylightName = nullptr;
    long westOfUtc = 0;
    int hasDaylight = 0;
    bool operator==(const ZoneState&) const = default;
  };

  // The slot of that window, checked when it is asked for again.
  const Slot& SlotFor(std::int64_t window);

  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
  ZoneState zone_;
};

}  // namespace ledgerly::posix
