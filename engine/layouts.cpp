#include "engine/layouts.h"

#include <algorithm>
#include <optional>

#include "engine/field_texts.h"
#include "engine/listing_text.h"

namespace ledgerly {

namespace {

// The size field's width: the number and its unit, or the number in bytes.
std::size_t SizeFieldWidth(bool inBytes) {
  return inBytes ? kByteSizeWidth : kScaledSizeWidth + kUnitWidth;
}

// Appends the creation time, or as many spaces when the file could not be looked up.
void AppendDatePart(ListingBuffer& out, const FolderEntry& file, Platform& platform,
                    LastTimeStamp& stamp) {
  if (!stamp.Append(out, file, platform)) out.append(kTimeStampWidth, ' ');
}

// Appends the size text with its unit, or as many spaces when the file could not be looked up.
void AppendSizePart(ListingBuffer& out, const FolderEntry& file, bool inBytes) {
  const std::optional<std::uint64_t> size = FileSizeBytes(file);
  if (!size) {
    out.append(SizeFieldWidth(inBytes), ' ');
    return;
  }
  if (inBytes)
    AppendB(out, *size);
  else
    AppendBMBGB(out, *size);
}

// Appends text for the inside of a quoted CSV field: every '"' doubled, so that the field
// keeps its shape.
void AppendCsvText(ListingBuffer& out, std::string_view text) {
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    AppendListingText(out, text.substr(0, quote));
    out += "\"\"";
    text.remove_prefix(quote + 1);
  }
  AppendListingText(out, text);
}

// Opens each field of a CSV line: a quote for the first, quote-comma-quote for the others.
class CsvLine {
 public:
  explicit CsvLine(ListingBuffer& out) : out_(out) {}
  ListingBuffer& NextField() {
    out_ += first_ ? "\"" : "\",\"";
    first_ = false;
    return out_;
  }
  void Close() { out_ += '"'; }

 private:
  ListingBuffer& out_;
  bool first_ = true;
};

// relativeText is the folder's part, already mended.
void ComposeTxtLine(ListingBuffer& out, std::string_view relativeText, std::string_view name,
                    const FolderEntry& file, const ListingOptions& options, Platform& platform,
                    LastTimeStamp& stamp) {
  if (options.Date) AppendDatePart(out, file, platform, stamp);
  if (options.Size) {
    const std::size_t sizeAt = out.size();
    AppendSizePart(out, file, options.Byte);
    // A number wider than its field has no leading space left, and its digits would read as
    // the date's seconds: one space keeps the two apart.
    const std::size_t field = SizeFieldWidth(options.Byte);
    if (options.Date && out.size() - sizeAt > field) out.insert(sizeAt, 1, ' ');
    out += " : ";
  }
  out += relativeText;
  AppendListingText(out, name);
}

void ComposeCsvLine(ListingBuffer& out, std::string_view folder, std::string_view name,
                    std::string_view volumeLabel, const FolderEntry& file,
                    const ListingOptions& options, Platform& platform, LastTimeStamp& stamp) {
  CsvLine line(out);
  if (options.Date) AppendDatePart(line.NextField(), file, platform, stamp);
  if (options.Volume) AppendCsvText(line.NextField(), volumeLabel);
  if (options.Size) AppendSizePart(line.NextField(), file, options.Byte);
  AppendCsvText(line.NextField(), folder);
  std::string_view fn;
  std::string_view kaku;
  getkakucyou(name, fn, kaku);
  AppendCsvText(line.NextField(), fn);
  AppendCsvText(line.NextField(), kaku);
  line.Close();
}

}  // namespace

void AppendOptionalHeaderLines(ListingBuffer& out, std::string_view P,
                               const ListingOptions& options, Platform& platform) {
  if (options.Path) {
    out += kCrLf;
    out += "Starting Path : ";
    AppendListingText(out, P);
  }
  if (options.FreeSpace) {
    const DiskSpaceTexts space = GetDiskSpaceTexts(P, platform);
    out += kCrLf;
    out += "Free Disk Space : ";
    out += space.free;
    out += kCrLf;
    out += "Disk Space : ";
    out += space.total;
  }
}

FolderLines::FolderLines(std::string_view F, std::string_view P, std::string_view V,
                         const ListingOptions& options, Platform& platform, LastTimeStamp& stamp)
    : folder_(F), volumeLabel_(V), options_(options), platform_(platform), stamp_(stamp) {
  if (options.layout == Layout::TXT)
    AppendListingText(relativeText_, F.substr(std::min(P.size(), F.size())));
}

void FolderLines::Append(ListingBuffer& out, std::string_view N, const FolderEntry& file) {
  if (options_.layout == Layout::CSV)
    ComposeCsvLine(out, folder_, N, volumeLabel_, file, options_, platform_, stamp_);
  else
    ComposeTxtLine(out, relativeText_, N, file, options_, platform_, stamp_);
}

void ComposeFileLine(ListingBuffer& out, std::string_view F, std::string_view N, std::string_view P,
                     std::string_view V, const FolderEntry& file, const ListingOptions& options,
                     Platform& platform, LastTimeStamp& stamp) {
  FolderLines(F, P, V, options, platform, stamp).Append(out, N, file);
}

std::size_t FileLineRoomBeyondName(std::size_t folderLength, std::size_t entryLength,
                                   std::size_t volumeLength, const ListingOptions& options) {
  const std::size_t date = options.Date ? kTimeStampWidth : 0;
  const std::size_t size = options.Size ? SizeFieldWidth(options.Byte) : 0;
  if (options.layout == Layout::TXT) {
    const std::size_t relativeFolder = folderLength - std::min(entryLength, folderLength);
    return date + (options.Size ? size + std::string_view(" : ").size() : 0) + relativeFolder;
  }
  // The folder, the name's stem and its extension, and the optional fields, each in quotes
  // and separated by commas.
  const std::size_t fields =
      3 + (options.Date ? 1 : 0) + (options.Volume ? 1 : 0) + (options.Size ? 1 : 0);
  return date + (options.Volume ? volumeLength : 0) + size + folderLength + 3 * fields - 1;
}

}  // namespace ledgerly
