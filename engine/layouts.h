// The shape of the listing text: the optional header lines of a block and the line of a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/listing.h"
#include "platform/platform.h"

namespace ledgerly {

// Appends the "Starting Path" and disk space header lines the options ask for.
void AppendOptionalHeaderLines(ListingBuffer& out, std::string_view P,
                               const ListingOptions& options, Platform& platform);

// Appends the line of file N in folder F (ending in the separator) of entry P, whose volume
// label is V, with info as its folder's reading gave it (nothing when the file could not be
// looked up); no line breaks.
void ComposeFileLine(ListingBuffer& out, std::string_view F, std::string_view N, std::string_view P,
                     std::string_view V, const std::optional<FileInfo>& info,
                     const ListingOptions& options, Platform& platform, LastTimeStamp& stamp);

}  // namespace ledgerly
