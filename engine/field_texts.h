// The texts of single fields: sizes, time stamps, name parts and disk space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ledgerly {

// Widths of the fixed-width fields. A number wider than its field is written whole.
inline constexpr std::size_t kScaledSizeWidth = 4;  // BMBGB's number
inline constexpr std::size_t kUnitWidth = 2;        // BMBGB's unit
inline constexpr std::size_t kByteSizeWidth = 12;   // B's number
inline constexpr std::size_t kTimeStampWidth = 19;  // "yyyy/mm/dd hh:mm:ss"

// The size of a file as its folder's reading found it; nothing when its lookup failed.
std::optional<std::uint64_t> FileSizeBytes(const FolderEntry& file);

// The creation stamp of a file in local time, as its folder's reading found it: the one stamp
// the listing shows, and so the one a reading keeps. False, with dteCreateTime untouched, when
// the file's lookup failed.
bool GetFileTimeStamp(const FolderEntry& file, LocalTime& dteCreateTime, Platform& platform);

// Size scaled to B, KB, MB or GB, right-aligned four wide; sTani receives the two-character
// unit (" B", "KB", "MB", "GB").
std::string BMBGB(std::uint64_t cFileSize, std::string_view& sTani);
// Size in bytes, right-aligned twelve wide; sTani receives an empty text.
std::string B(std::uint64_t cFileSize, std::string_view& sTani);
// The same appended to out, the unit of BMBGB after its number: no text made per file.
void AppendBMBGB(std::string& out, std::uint64_t cFileSize);
void AppendB(std::string& out, std::uint64_t cFileSize);

// "yyyy/mm/dd hh:mm:ss"; a year beyond four digits is written whole.
std::string TimeStampText(const LocalTime& time);
// Room for any TimeStampText: six fields of at most a sign and 20 digits, and five separators.
inline constexpr std::size_t kMostTimeStampText = 6 * 21 + 5;
// Writes TimeStampText(time) at text, which has room for kMostTimeStampText; gives its length.
std::size_t WriteTimeStampText(char* text, const LocalTime& time);

// The time-stamp text of the second last written: the files of a folder often share one, and
// the text is then copied rather than converted and formatted again. Good for one run.
class LastTimeStamp {
 public:
  // Appends the creation stamp of file; false, with nothing appended, when its lookup failed.
  bool Append(std::string& out, const FolderEntry& file, Platform& platform);

 private:
  std::optional<std::int64_t> seconds_;
  // Kept in place: a text made per second would cost an allocation per file.
  char text_[kMostTimeStampText];
  std::size_t size_ = 0;
};

// Splits filename at its first '.': fn receives what comes before it (all of it when there is
// no dot), kaku what comes after it. Both view into filename.
void getkakucyou(std::string_view filename, std::string_view& fn, std::string_view& kaku);

// bytes / 2^30 in the pattern "#.##": whole digits without a leading zero, the point always,
// at most two decimals with trailing zeros dropped (12.3456 -> "12.35", 0.5 -> ".5", 40 -> "40.").
std::string GigabytesText(std::uint64_t bytes);

struct DiskSpaceTexts {
  std::string free;   // e.g. "12.35 GB"; empty when the space cannot be read
  std::string total;  // likewise
};
// The free and total space of the volume that holds Path.
DiskSpaceTexts GetDiskSpaceTexts(std::string_view Path, Platform& platform);

}  // namespace ledgerly
