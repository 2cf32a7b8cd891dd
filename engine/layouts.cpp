#include "engine/layouts.h"

#include <algorithm>
#include <optional>

#include "engine/field_texts.h"
#include "engine/listing_text.h"

namespace ledgerly {

namespace {

// F followed by N, on the stack for every usual path length, so that a line costs no
// allocation of its own.
class JoinedPath {
 public:
  JoinedPath(std::string_view folder, std::string_view name) {
    const std::size_t size = folder.size() + name.size();
    if (size <= sizeof stack_) {
      std::copy(name.begin(), name.end(), std::copy(folder.begin(), folder.end(), stack_));
      view_ = {stack_, size};
    } else {
      heap_.reserve(size);
      heap_.append(folder).append(name);
      view_ = heap_;
    }
  }
  JoinedPath(const JoinedPath&) = delete;
  JoinedPath& operator=(const JoinedPath&) = delete;

  std::string_view View() const { return view_; }

 private:
  char stack_[1024];
  std::string heap_;
  std::string_view view_;
};

// Appends the creation time, or as many spaces when the file could not be looked up.
void AppendDatePart(ListingBuffer& out, const std::optional<FileInfo>& info, Platform& platform,
                    LastTimeStamp& stamp) {
  if (info)
    stamp.Append(out, info->creationTime, platform);
  else
    out.append(kTimeStampWidth, ' ');
}

// Appends the size text with its unit, or as many spaces when the file could not be looked up.
void AppendSizePart(ListingBuffer& out, const std::optional<FileInfo>& info, bool inBytes) {
  if (!info)
    out.append(inBytes ? kByteSizeWidth : kScaledSizeWidth + kUnitWidth, ' ');
  else if (inBytes)
    AppendB(out, FileSizeBytes(*info));
  else
    AppendBMBGB(out, FileSizeBytes(*info));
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

void ComposeTxtLine(ListingBuffer& out, std::string_view relativeFolder, std::string_view N,
                    const std::optional<FileInfo>& info, const ListingOptions& options,
                    Platform& platform, LastTimeStamp& stamp) {
  if (options.Date) AppendDatePart(out, info, platform, stamp);
  if (options.Size) {
    const std::size_t sizeAt = out.size();
    AppendSizePart(out, info, options.Byte);
    // A number wider than its field has no leading space left, and its digits would read as
    // the date's seconds: one space keeps the two apart.
    const std::size_t field = options.Byte ? kByteSizeWidth : kScaledSizeWidth + kUnitWidth;
    if (options.Date && out.size() - sizeAt > field) out.insert(sizeAt, 1, ' ');
    out += " : ";
  }
  AppendListingText(out, relativeFolder);
  AppendListingText(out, N);
}

void ComposeCsvLine(ListingBuffer& out, std::string_view F, std::string_view N, std::string_view V,
                    const std::optional<FileInfo>& info, const ListingOptions& options,
                    Platform& platform, LastTimeStamp& stamp) {
  CsvLine line(out);
  if (options.Date) AppendDatePart(line.NextField(), info, platform, stamp);
  if (options.Volume) AppendCsvText(line.NextField(), V);
  if (options.Size) AppendSizePart(line.NextField(), info, options.Byte);
  AppendCsvText(line.NextField(), F);
  std::string_view fn;
  std::string_view kaku;
  getkakucyou(N, fn, kaku);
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

void ComposeFileLine(ListingBuffer& out, std::string_view F, std::string_view N, std::string_view P,
                     std::string_view V, const ListingOptions& options, Platform& platform) {
  // One lookup gives both the date and the size.
  std::optional<FileInfo> info;
  if (options.Date || options.Size) info = platform.Lookup(JoinedPath(F, N).View());
  LastTimeStamp stamp;
  ComposeFileLine(out, F, N, P, V, info, options, platform, stamp);
}

void ComposeFileLine(ListingBuffer& out, std::string_view F, std::string_view N, std::string_view P,
                     std::string_view V, const std::optional<FileInfo>& info,
                     const ListingOptions& options, Platform& platform, LastTimeStamp& stamp) {
  if (options.layout == Layout::CSV) {
    ComposeCsvLine(out, F, N, V, info, options, platform, stamp);
  } else {
    ComposeTxtLine(out, F.substr(std::min(P.size(), F.size())), N, info, options, platform, stamp);
  }
}

}  // namespace ledgerly
