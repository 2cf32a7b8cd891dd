// The shape of the listing text: the optional header lines of a block and the line of a file.
#pragma once

#include <string_view>

#include "engine/field_texts.h"
#include "engine/options.h"
#include "engine/texts.h"
#include "platform/platform.h"

namespace ledgerly {

// Appends the "Starting Path" and disk space header lines the options ask for.
void AppendOptionalHeaderLines(ListingBuffer& out, std::string_view P,
                               const ListingOptions& options, Platform& platform);

// Appends the line of file N in folder F (ending in the separator) of entry P, whose volume
// label is V, with the date and size that file, its entry in the folder's reading, holds; no
// line breaks.
void ComposeFileLine(ListingBuffer& out, std::string_view F, std::string_view N, std::string_view P,
                     std::string_view V, const FolderEntry& file, const ListingOptions& options,
                     Platform& platform, LastTimeStamp& stamp);

}  // namespace ledgerly
