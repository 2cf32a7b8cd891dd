// The listing's work for Qt's clipboard, off the window's thread: its conversion to UTF-16, and
// the look at its bytes that tells whether they can be handed out as they are. A large listing
// is read on several threads at once, and in slices between which a stop is seen, so that a
// window closed meanwhile need not wait for the rest.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace ledgerly {

// Texts shorter than this are converted on the calling thread alone.
inline constexpr std::size_t kWidePartBytes = std::size_t{1} << 20;
// A stop is looked at before each slice of about this many bytes.
inline constexpr std::size_t kWideSliceBytes = std::size_t{1} << 20;

// Exactly QString::fromUtf8(text): the same U+FFFD for each invalid byte, a byte order mark
// dropped only at the very start. Uses at most `threads` threads, each converting a part of
// at least partBytes bytes.
QString WideText(std::string_view text, unsigned threads, std::size_t partBytes = kWidePartBytes);
// The same, each part converted in slices of about sliceBytes; nothing once stop is requested.
std::optional<QString> WideText(std::string_view text, unsigned threads, std::stop_token stop,
                                std::size_t partBytes = kWidePartBytes,
                                std::size_t sliceBytes = kWideSliceBytes);

// What a listing's bytes are to the clipboard: whether they are exactly what their text (as
// QString::fromUtf8 gives it) gives back as UTF-8, that is UTF-8 throughout with no byte order
// mark at the very start; and, when they are, that text's length in UTF-16 units.
struct ListingUtf8 {
  bool isItsOwnUtf8 = true;
  qsizetype wideLength = 0;
};

// A listing's bytes in a QByteArray of their own, and what they are; nothing read when a stop
// came first (the bytes are then unfinished).
struct TakenListing {
  QByteArray bytes;
  std::optional<ListingUtf8> read;
};
// Copies the text's bytes on up to `threads` threads at once, in parts of at least partBytes
// (a large text's new pages cost more than the copying) and slices of about sliceBytes, a stop
// looked at before each, and looks at each piece while it is still in the cache. The text's
// own pages go back to the system slice by slice as they are copied, so that it is not held
// twice meanwhile: afterwards the text is only to be freed, never read.
TakenListing TakeListing(std::string& text, unsigned threads, std::stop_token stop,
                         std::size_t partBytes = kWidePartBytes,
                         std::size_t sliceBytes = kWideSliceBytes);

}  // namespace ledgerly
