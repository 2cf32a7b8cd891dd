// What the user chose for a run: the options taken from the window at Start.
#pragma once

namespace ledgerly {

enum class Layout { TXT, CSV };

// The options taken from the window at Start; they hold for the whole run.
struct ListingOptions {
  bool Path = true;       // "Starting Path : " header line
  bool Date = true;       // creation time on each line
  bool Size = true;       // size on each line
  bool Byte = true;       // size in bytes instead of a scaled value with a unit
  bool Volume = true;     // volume label on each CSV line
  bool FreeSpace = true;  // free and total space header lines
  Layout layout = Layout::TXT;
};

}  // namespace ledgerly
