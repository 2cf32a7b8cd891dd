#include "platform/posix_local_time.h"

#include <ctime>
#include <optional>

namespace ledgerly::posix {

namespace {

// Instants this far out (tens of thousands of years) are converted one by one, so that no sum
// below can overflow.
constexpr std::int64_t kCachedRange = std::int64_t{1} << 40;

// Howard Hinnant's civil-to-days algorithm.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yoe = year - era * 400;
  const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::int64_t SecondsFromFields(const std::tm& fields) {
  return DaysFromCivil(fields.tm_year + std::int64_t{1900}, fields.tm_mon + 1, fields.tm_mday) *
             86400 +
         fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

std::optional<std::tm> LocalFields(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm fields{};
  if (localtime_r(&t, &fields) == nullptr) return std::nullopt;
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

LocalTime CivilFromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Howard Hinnant's days-to-civil algorithm.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  LocalTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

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
