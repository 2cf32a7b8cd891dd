// The listing as the clipboard takes it on Qt: UTF-16. A large listing is converted on several
// threads at once, and in slices between which a stop is seen, so that a window closed meanwhile
// need not wait for the rest.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <stop_token>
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

// The text's bytes in a QByteArray of their own, copied on up to `threads` threads at once in
// parts of at least partBytes bytes (a large text's new pages cost more than the copying).
QByteArray CopiedBytes(std::string_view text, unsigned threads,
                       std::size_t partBytes = kWidePartBytes);

// A listing in UTF-16, and whether its bytes were UTF-8 throughout, with no byte order mark at
// the very start: then they are exactly what the UTF-16 text gives back as UTF-8.
struct WideListingText {
  QString text;
  bool bytesAreItsUtf8 = true;
};
// WideText's conversion, saying also whether the bytes were UTF-8 throughout.
std::optional<WideListingText> ConvertListing(std::string_view text, unsigned threads,
                                              std::stop_token stop,
                                              std::size_t partBytes = kWidePartBytes,
                                              std::size_t sliceBytes = kWideSliceBytes);

}  // namespace ledgerly
