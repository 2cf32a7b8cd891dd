// The listing as the clipboard takes it on Qt: UTF-16. A large listing is converted on several
// threads at once, since the user waits for it between the last file and the closing message.
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace ledgerly {

// Texts shorter than this are converted on the calling thread alone.
inline constexpr std::size_t kWidePartBytes = std::size_t{1} << 20;

// Exactly QString::fromUtf8(text): the same U+FFFD for each invalid byte, a byte order mark
// dropped only at the very start. Uses at most `threads` threads, each converting a part of
// at least partBytes bytes.
QString WideText(std::string_view text, unsigned threads, std::size_t partBytes = kWidePartBytes);

}  // namespace ledgerly
