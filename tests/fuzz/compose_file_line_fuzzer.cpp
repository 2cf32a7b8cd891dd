// One file's line for arbitrary names, folders, labels, sizes, times and options, on the fake
// platform: nothing in it can break the line, its CSV fields read back to what they stand for,
// and its fixed-width parts keep their widths.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/field_texts.h"
#include "engine/layouts.h"
#include "platform/fake/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/listing_text.h"

namespace {

using ledgerly::fuzz::FuzzInput;
using ledgerly::testing::Shown;

constexpr std::string_view kStart = "C:\\x\\";

// The fields of a line of quoted fields separated by commas, a doubled quote standing for one;
// nothing when the line is not of that shape.
std::optional<std::vector<std::string>> CsvFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    if (at >= line.size() || line[at] != '"') return std::nullopt;
    std::string field;
    for (++at;; ++at) {
      if (at >= line.size()) return std::nullopt;
      if (line[at] != '"') {
        field += line[at];
      } else if (at + 1 < line.size() && line[at + 1] == '"') {
        field += '"';
        ++at;
      } else {
        break;
      }
    }
    fields.push_back(std::move(field));
    ++at;  // past the closing quote
    if (at == line.size()) return fields;
    if (line[at] != ',') return std::nullopt;
    ++at;
  }
}

// Removes the characters a platform never gives in a name or a label.
std::string Without(std::string text, std::string_view banned) {
  std::erase_if(text, [&](char c) { return banned.find(c) != std::string_view::npos; });
  return text;
}

// The local seconds of years 0 to 9999, whose stamps are "yyyy/mm/dd hh:mm:ss" exactly.
constexpr std::int64_t kFirstFourDigitSecond = -62'167'219'200;
constexpr std::int64_t kLastFourDigitSecond = 253'402'300'799;
constexpr std::string_view kStampPattern = "dddd/dd/dd dd:dd:dd";

std::string ExpectedDate(const ledgerly::FolderEntry& file, int offset,
                         ledgerly::Platform& platform) {
  ledgerly::LocalTime created;
  if (!ledgerly::GetFileTimeStamp(file, created, platform))
    return std::string(ledgerly::kTimeStampWidth, ' ');
  const std::string text = ledgerly::TimeStampText(created);
  const std::int64_t utc = file.creationSeconds;
  if (utc >= kFirstFourDigitSecond - offset && utc <= kLastFourDigitSecond - offset) {
    LEDGERLY_CHECK(text.size() == kStampPattern.size(), text);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool digit = text[i] >= '0' && text[i] <= '9';
      LEDGERLY_CHECK(kStampPattern[i] == 'd' ? digit : text[i] == kStampPattern[i], text);
    }
  }
  return text;
}

std::string ExpectedSize(const ledgerly::FolderEntry& file, bool inBytes) {
  const std::optional<std::uint64_t> size = ledgerly::FileSizeBytes(file);
  if (!size) return std::string(inBytes ? 12 : 6, ' ');
  std::string_view unit;
  const std::string number = inBytes ? ledgerly::B(*size, unit) : ledgerly::BMBGB(*size, unit);
  LEDGERLY_CHECK(number.size() >= (inBytes ? 12u : 4u), number);
  return number + std::string(unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t switches = input.TakeByte();
  ledgerly::ListingOptions options;
  options.Date = switches & 1;
  options.Size = switches & 2;
  options.Byte = switches & 4;
  options.Volume = switches & 8;
  options.layout = switches & 16 ? ledgerly::Layout::CSV : ledgerly::Layout::TXT;
  const bool vanishing = switches & 32;
  const std::uint64_t fileSize = input.TakeU64();
  const std::int64_t createdSeconds = input.TakeI64();
  // The fraction of a second: a folder's reading keeps whole seconds, so no line shows it.
  input.TakeI32();
  // A zone of at most 14 hours from UTC either way, as real ones are.
  const int offset = input.TakeI32() % (14 * 3600 + 1);
  const std::string label = Without(input.TakeText(128), std::string_view("\0", 1));
  // Folders below the start, '\' between them, and a name: never NUL, never an empty component.
  std::string relative = Without(input.TakeText(512), std::string_view("\0", 1));
  while (relative.find("\\\\") != std::string::npos) relative.erase(relative.find("\\\\"), 1);
  if (!relative.empty() && relative.front() == '\\') relative.erase(0, 1);
  if (!relative.empty() && relative.back() != '\\') relative += '\\';
  const std::string name = Without(std::string(input.Rest()), std::string_view("\\\0", 2));
  if (name.empty() || name == "." || name == "..") return 0;

  ledgerly::FakePlatform platform;
  platform.SetUtcOffset(offset);
  const std::string folder = std::string(kStart) + relative;
  // The file as its folder's reading gives it: looked up unless it vanished first.
  ledgerly::FolderEntry file;
  file.lookedUp = !vanishing;
  file.size = fileSize;
  file.creationSeconds = createdSeconds;

  std::string line;
  ledgerly::LastTimeStamp stamp;
  ledgerly::ComposeFileLine(line, folder, name, kStart, label, file, options, platform, stamp);
  for (const char c : line) {
    LEDGERLY_CHECK(static_cast<unsigned char>(c) >= 32 && c != 127, line);
  }

  const std::string date = options.Date ? ExpectedDate(file, offset, platform) : "";
  const std::string sized = options.Size ? ExpectedSize(file, options.Byte) : "";
  if (options.layout == ledgerly::Layout::TXT) {
    // A size wider than its field stands one space apart from the date.
    const std::size_t field = options.Byte ? 12 : 6;
    const std::string apart = options.Date && sized.size() > field ? " " : "";
    const std::string expected =
        date + (options.Size ? apart + sized + " : " : "") + Shown(relative) + Shown(name);
    LEDGERLY_CHECK(line == expected, line);
    return 0;
  }
  std::vector<std::string> expected;
  if (options.Date) expected.push_back(date);
  if (options.Volume) expected.push_back(Shown(label));
  if (options.Size) expected.push_back(sized);
  const std::size_t dot = name.find('.');
  expected.push_back(Shown(folder));
  expected.push_back(Shown(name.substr(0, dot)));
  expected.push_back(dot == std::string::npos ? "" : Shown(name.substr(dot + 1)));
  const std::optional<std::vector<std::string>> fields = CsvFields(line);
  LEDGERLY_CHECK(fields.has_value(), line);
  LEDGERLY_CHECK(*fields == expected, line);
  return 0;
}
