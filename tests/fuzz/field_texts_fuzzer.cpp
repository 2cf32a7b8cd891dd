// The field texts for arbitrary sizes, byte counts, dates and names: widths, units, digits that
// read back to the value, and name parts that put the name together again.
#include <cstdint>
#include <string>

#include "engine/field_texts.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using ledgerly::fuzz::FuzzInput;

// The value of a right-aligned number field: spaces, then digits only.
std::uint64_t FieldValue(const std::string& field) {
  // An empty field, or one of spaces alone, fails here, before first serves as an index.
  const std::size_t first = field.find_first_not_of(' ');
  LEDGERLY_CHECK(first != std::string::npos, field);
  std::uint64_t value = 0;
  for (std::size_t i = first; i < field.size(); ++i) {
    // A space after the first digit fails too, so padding can stand only on the left.
    LEDGERLY_CHECK(field[i] >= '0' && field[i] <= '9', field);
    value = value * 10 + static_cast<std::uint64_t>(field[i] - '0');
  }
  // A padded field may start its number with 0 only when that is the sole digit: "   0" passes, "
  // 07" does not.
  LEDGERLY_CHECK(first == 0 || field[first] != '0' || field.size() == first + 1, field);
  return value;
}

void CheckSizes(std::uint64_t size) {
  std::string_view unit;
  const std::string scaled = ledgerly::BMBGB(size, unit);
  // The unit's own text picks the divisor, so a wrong unit shows up as a wrong value. 1536 bytes
  // shown as KB must read 1536 / 1024 = 1, as the division rounds down.
  const std::uint64_t divisor = unit == "GB"   ? std::uint64_t{1} << 30
                                : unit == "MB" ? std::uint64_t{1} << 20
                                : unit == "KB" ? std::uint64_t{1} << 10
                                               : 1;
  // Plain bytes carry a leading space in their unit, which keeps every unit two characters wide.
  LEDGERLY_CHECK(unit == "GB" || unit == "MB" || unit == "KB" || unit == " B", unit);
  LEDGERLY_CHECK(FieldValue(scaled) == size / divisor, scaled);
  // The largest unit that the size reaches: below GB the value stays under 1024.
  LEDGERLY_CHECK(unit == "GB" || size / divisor < 1024, scaled);
  // Four places are a minimum, not a limit: the largest 64-bit size is 17179869183 GB and takes
  // eleven.
  LEDGERLY_CHECK(scaled.size() == std::max<std::size_t>(4, std::to_string(size / divisor).size()),
                 scaled);

  // The unit still holds the text of the scaled size here, so the next check also shows that B
  // empties it.
  const std::string bytes = ledgerly::B(size, unit);
  LEDGERLY_CHECK(unit.empty(), unit);
  LEDGERLY_CHECK(FieldValue(bytes) == size, bytes);
  LEDGERLY_CHECK(bytes.size() == std::max<std::size_t>(12, std::to_string(size).size()), bytes);
}

void CheckTimeStamp(const ledgerly::LocalTime& time) {
  const std::string text = ledgerly::TimeStampText(time);
  // Out-of-range fields have still gone through the call above, but only a time within these
  // ranges has a text to compare. Second 60 is let in for leap seconds.
  const bool usual = time.year >= 0 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
                     time.day >= 1 && time.day <= 31 && time.hour >= 0 && time.hour <= 23 &&
                     time.minute >= 0 && time.minute <= 59 && time.second >= 0 && time.second <= 60;
  if (!usual) return;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%04d/%02d/%02d %02d:%02d:%02d", time.year, time.month,
                time.day, time.hour, time.minute, time.second);
  LEDGERLY_CHECK(text == expected, text);
}

void CheckNameParts(std::string_view name) {
  std::string_view fn;
  std::string_view kaku;
  ledgerly::getkakucyou(name, fn, kaku);
  LEDGERLY_CHECK(fn.find('.') == std::string_view::npos, fn);
  const bool dotted = name.find('.') != std::string_view::npos;
  // With no dot allowed in fn, the split must be at the first one: "a.b.c" gives "a" and "b.c".
  // The dot belongs to neither part, so it is put back here, also for "a." with its empty second
  // part.
  LEDGERLY_CHECK(std::string(fn) + (dotted ? "." : "") + std::string(kaku) == name, name);
}

void CheckGigabytes(std::uint64_t bytes) {
  const std::string text = ledgerly::GigabytesText(bytes);
  const std::size_t point = text.find('.');
  LEDGERLY_CHECK(point != std::string::npos && text.find('.', point + 1) == std::string::npos,
                 text);
  const std::string whole = text.substr(0, point);
  const std::string decimals = text.substr(point + 1);
  // The whole part is left out when it is zero, so half a gigabyte reads ".5" and zero bytes read
  // ".".
  LEDGERLY_CHECK(whole.empty() || whole[0] != '0', text);
  LEDGERLY_CHECK(decimals.size() <= 2 && (decimals.empty() || decimals.back() != '0'), text);
  for (const char c : whole + decimals) LEDGERLY_CHECK(c >= '0' && c <= '9', text);
  // Hundredths of a gigabyte, rounded half up, computed exactly.
  const unsigned __int128 hundredths =
      (static_cast<unsigned __int128>(bytes) * 100 + (std::uint64_t{1} << 29)) >> 30;
  // The text is turned back into hundredths: "1.5" goes 1, 100, 150. A single decimal counts tens,
  // since trailing zeros are not shown.
  unsigned __int128 shown = 0;
  for (const char c : whole) shown = shown * 10 + static_cast<unsigned>(c - '0');
  shown *= 100;
  if (!decimals.empty()) shown += static_cast<unsigned>(decimals[0] - '0') * 10;
  if (decimals.size() == 2) shown += static_cast<unsigned>(decimals[1] - '0');
  LEDGERLY_CHECK(shown == hundredths, text);
}

}  // namespace

// The order of the takes fixes what a kept input means: 8 bytes of size, 24 of date and time, and
// the name from byte 32 on.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint64_t value = input.TakeU64();
  CheckSizes(value);
  CheckGigabytes(value);
  ledgerly::LocalTime time;
  time.year = input.TakeI32();
  time.month = input.TakeI32();
  time.day = input.TakeI32();
  time.hour = input.TakeI32();
  time.minute = input.TakeI32();
  time.second = input.TakeI32();
  CheckTimeStamp(time);
  CheckNameParts(input.Rest());
  return 0;
}
