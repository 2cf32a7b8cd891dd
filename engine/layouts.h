// The shape of the listing text: the optional header lines of a block and the line of a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/field_texts.h"
#include "engine/options.h"
#include "engine/texts.h"
#include "platform/platform.h"

namespace ledgerly {

// Appends the "Starting Path" and disk space header lines the options ask for.
void AppendOptionalHeaderLines(ListingBuffer& out, std::string_view P,
                               const ListingOptions& options, Platform& platform);

// The lines of the files of folder F (ending in the separator) of entry P, whose volume label
// is V: what every line of the folder shares is made once, not once per file. The texts must
// outlive it.
class FolderLines {
 public:
  FolderLines(std::string_view F, std::string_view P, std::string_view V,
              const ListingOptions& options, Platform& platform, LastTimeStamp& stamp);
  // Appends the line of file N, with the date and size its entry in the folder's reading
  // holds; no line breaks.
  void Append(ListingBuffer& out, std::string_view N, const FolderEntry& file);

 private:
  std::string_view folder_;
  std::string_view volumeLabel_;
  // The folder as a TXT line writes it, relative to the entry, control characters mended.
  std::string relativeText_;
  const ListingOptions& options_;
  Platform& platform_;
  LastTimeStamp& stamp_;
};

// Appends the line of file N in folder F (ending in the separator) of entry P, whose volume
// label is V, with the date and size that file, its entry in the folder's reading, holds; no
// line breaks.
void ComposeFileLine(ListingBuffer& out, std::string_view F, std::string_view N, std::string_view P,
                     std::string_view V, const FolderEntry& file, const ListingOptions& options,
                     Platform& platform, LastTimeStamp& stamp);

// About the room the line of a file takes beyond its name, for reserving the listing's room
// ahead: the fields the options ask for at their widths, the folder as the layout writes it
// (F, with its separator, of entry P, both given by their lengths) and the volume label V.
// Quotes doubled and numbers wider than their field are not counted.
std::size_t FileLineRoomBeyondName(std::size_t folderLength, std::size_t entryLength,
                                   std::size_t volumeLength, const ListingOptions& options);

}  // namespace ledgerly
