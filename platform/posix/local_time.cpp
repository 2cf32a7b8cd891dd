#include "platform/posix/local_time.h"

#include "platform/civil_time.h"

#include <ctime>
#include <optional>

namespace ledgerly::posix {

namespace {

// Instants this far out (tens of thousands of years) are converted one by one, so that no sum
// below can overflow.
constexpr std::int64_t kCachedRange = std::int64_t{1} << 40;

std::int64_t SecondsFromFields(const std::tm& fields) {
  return DaysFromCivil(fields.tm_year + std::int64_t{1900}, fields.tm_mon + 1, fields.tm_mday) *
             86400 +
         fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

std::optional<std::tm> LocalFields(std::int64_t seconds) {
  const std::time_t instant = static_cast<std::time_t>(seconds);
  std::tm fields{};
  if (localtime_r(&instant, &fields) == nullptr) return std::nullopt;
  return fields;
}

// The offset in force at that instant; nothing at a leap second (23:59:60 is no plain offset
// from UTC) or where localtime_r fails.
std::optional<std::int64_t> OffsetAt(std::int64_t seconds) {
  const auto fields = LocalFields(seconds);
  if (!fields || fields->tm_sec == 60) return std::nullopt;
  return SecondsFromFields(*fields) - seconds;
}

LocalTime FromFields(const std::tm& fields) {
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

}  // namespace

LocalTime LocalTimeCache::Convert(std::int64_t seconds) {
  const ZoneState zone{tzname[0], tzname[1], timezone, daylight};
  if (!(zone == zone_)) {
    slots_.assign(kSlots, Slot{});
    zone_ = zone;
  }
  if (seconds > -kCachedRange && seconds < kCachedRange) {
    const Slot& slot = SlotFor(seconds >> kWindowBits);
    if (slot.state == Window::kPlain) return CivilFromSeconds(seconds + slot.offset);
  }
  const auto fields = LocalFields(seconds);
  // localtime_r sets the zone up on its first use: the slots hold for the zone as it is now.
  zone_ = {tzname[0], tzname[1], timezone, daylight};
  return fields ? FromFields(*fields) : LocalTime{};
}

const LocalTimeCache::Slot& LocalTimeCache::SlotFor(std::int64_t window) {
  Slot& slot = slots_[static_cast<std::size_t>(window) % kSlots];
  if (slot.state == Window::kUnknown || slot.window != window) {
    slot = {window, 0, Window::kSeen};
  } else if (slot.state == Window::kSeen) {
    const std::int64_t first = window * (std::int64_t{1} << kWindowBits);
    const std::int64_t last = first + (std::int64_t{1} << kWindowBits) - 1;
    const auto offset = OffsetAt(first);
    const bool plain = offset && OffsetAt(last) == offset;
    slot = {window, offset.value_or(0), plain ? Window::kPlain : Window::kChanging};
  }
  return slot;
}

}  // namespace ledgerly::posix
