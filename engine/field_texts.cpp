#include "engine/field_texts.h"

#include <algorithm>

namespace ledgerly {

namespace {

constexpr std::uint64_t kKiB = std::uint64_t{1} << 10;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Room for the digits of any 64-bit value.
constexpr std::size_t kMaxDigits = 20;

// Writes the digits of value so that they end just before end; gives where they start.
char* DigitsEndingAt(char* end, std::uint64_t value) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

// The number text of value, right-aligned in width; a wider number is written whole.
void AppendRightAligned(std::string& out, std::uint64_t value, std::size_t width) {
  char digits[kMaxDigits];
  const char* first = DigitsEndingAt(digits + kMaxDigits, value);
  const auto count = static_cast<std::size_t>(digits + kMaxDigits - first);
  if (count < width) out.append(width - count, ' ');
  out.append(first, count);
}

// Writes value with leading zeros to at least width digits; gives the end of what it wrote.
char* WriteZeroPadded(char* at, std::int64_t value, std::size_t width) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *at++ = '-';
    magnitude = 0 - magnitude;
  }
  char digits[kMaxDigits];
  const char* first = DigitsEndingAt(digits + kMaxDigits, magnitude);
  const auto count = static_cast<std::size_t>(digits + kMaxDigits - first);
  if (count < width) at = std::fill_n(at, width - count, '0');
  return std::copy(first, static_cast<const char*>(digits + kMaxDigits), at);
}

struct ScaledSize {
  std::uint64_t value;
  std::string_view unit;
};

ScaledSize Scale(std::uint64_t size) {
  if (size >= kGiB) return {size / kGiB, "GB"};
  if (size >= kMiB) return {size / kMiB, "MB"};
  if (size >= kKiB) return {size / kKiB, "KB"};
  return {size, " B"};
}

}  // namespace

std::optional<std::uint64_t> FileSizeBytes(const FolderEntry& file) {
  if (!file.lookedUp) return std::nullopt;
  return file.size;
}

bool GetFileTimeStamp(const FolderEntry& file, LocalTime& dteCreateTime, Platform& platform) {
  if (!file.lookedUp) return false;
  // The reading keeps whole seconds: the fraction is dropped, never rounded, so 16:04:48.9
  // stays 16:04:48.
  dteCreateTime = platform.ToLocalTime({file.creationSeconds, 0});
  return true;
}

std::string BMBGB(std::uint64_t cFileSize, std::string_view& sTani) {
  const ScaledSize scaled = Scale(cFileSize);
  std::string text;
  AppendRightAligned(text, scaled.value, kScaledSizeWidth);
  sTani = scaled.unit;
  return text;
}

std::string B(std::uint64_t cFileSize, std::string_view& sTani) {
  std::string text;
  AppendRightAligned(text, cFileSize, kByteSizeWidth);
  sTani = {};
  return text;
}

void AppendBMBGB(std::string& out, std::uint64_t cFileSize) {
  const ScaledSize scaled = Scale(cFileSize);
  AppendRightAligned(out, scaled.value, kScaledSizeWidth);
  out += scaled.unit;
}

void AppendB(std::string& out, std::uint64_t cFileSize) {
  AppendRightAligned(out, cFileSize, kByteSizeWidth);
}

std::string TimeStampText(const LocalTime& time) {
  char text[kMostTimeStampText];
  return std::string(text, WriteTimeStampText(text, time));
}

std::size_t WriteTimeStampText(char* text, const LocalTime& time) {
  static_assert(kMostTimeStampText == 6 * (1 + kMaxDigits) + 5);
  char* at = WriteZeroPadded(text, time.year, 4);
  *at++ = '/';
  at = WriteZeroPadded(at, time.month, 2);
  *at++ = '/';
  at = WriteZeroPadded(at, time.day, 2);
  *at++ = ' ';
  at = WriteZeroPadded(at, time.hour, 2);
  *at++ = ':';
  at = WriteZeroPadded(at, time.minute, 2);
  *at++ = ':';
  at = WriteZeroPadded(at, time.second, 2);
  return static_cast<std::size_t>(at - text);
}

bool LastTimeStamp::Append(std::string& out, const FolderEntry& file, Platform& platform) {
  if (!file.lookedUp || seconds_ != file.creationSeconds) {
    LocalTime dteCreateTime;
    if (!GetFileTimeStamp(file, dteCreateTime, platform)) return false;
    size_ = WriteTimeStampText(text_, dteCreateTime);
    seconds_ = file.creationSeconds;
  }
  out.append(text_, size_);
  return true;
}

void getkakucyou(std::string_view filename, std::string_view& fn, std::string_view& kaku) {
  const std::size_t dot = filename.find('.');
  if (dot == std::string_view::npos) {
    fn = filename;
    kaku = {};
  } else {
    fn = filename.substr(0, dot);
    kaku = filename.substr(dot + 1);
  }
}

std::string GigabytesText(std::uint64_t bytes) {
  // Rounded from the exact byte count, not from a double: the quotient by 2^30 is rounded to
  // hundredths half away from zero on its true value, so a tie such as 0.125 gives ".13" and
  // nothing is lost for counts beyond 2^53.
  std::uint64_t whole = bytes / kGiB;
  std::uint64_t hundredths = (bytes % kGiB * 100 + kGiB / 2) / kGiB;
  if (hundredths == 100) {
    ++whole;
    hundredths = 0;
  }
  std::string text;
  if (whole != 0) AppendRightAligned(text, whole, 0);
  text += '.';
  if (hundredths != 0) {
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  return text;
}

DiskSpaceTexts GetDiskSpaceTexts(std::string_view Path, Platform& platform) {
  const std::optional<DiskSpace> space = platform.DriveSpace(Path);
  if (!space) return {};
  return {GigabytesText(space->available) + " GB", GigabytesText(space->total) + " GB"};
}

}  // namespace ledgerly
