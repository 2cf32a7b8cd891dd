#include "window/qt/wide_text.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "window/qt/gradual_release.h"
#include "window/qt/page_move.h"
#include "window/shared/text_slices.h"

namespace ledgerly {

namespace {

// Where the parts begin, one per thread at most and each of partBytes at least.
std::vector<std::size_t> PartStarts(std::string_view text, unsigned threads,
                                    std::size_t partBytes) {
  std::vector<std::size_t> starts{0};
  const std::size_t parts =
      std::clamp<std::size_t>(text.size() / std::max<std::size_t>(partBytes, 1), 1, threads);
  const std::size_t step = text.size() / parts;
  for (std::size_t part = 1; part < parts; ++part) {
    const std::size_t from = std::max(starts.back(), part * step);
    const std::size_t start = SliceEnd(text, from, 1, text.size());
    if (start >= text.size()) break;
    starts.push_back(start);
  }
  return starts;
}

// Converts one slice into out; returns the units written. Only the text's very start drops a
// byte order mark, as QString::fromUtf8 does.
qsizetype ConvertSlice(std::string_view slice, bool textStart, QChar* out) {
  QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
  if (!textStart) flags |= QStringConverter::Flag::ConvertInitialBom;
  QStringDecoder decoder(QStringConverter::Utf8, flags);
  const QByteArrayView bytes(slice.data(), static_cast<qsizetype>(slice.size()));
  return decoder.appendToBuffer(out, bytes) - out;
}

// Converts text's bytes from begin to end into out, slice by slice; returns the units written,
// nothing when a stop came first.
std::optional<qsizetype> ConvertPart(std::string_view text, std::size_t begin, std::size_t end,
                                     QChar* out, std::size_t sliceBytes,
                                     const std::stop_token& stop) {
  qsizetype units = 0;
  for (std::size_t at = begin; at < end;) {
    if (stop.stop_requested()) return std::nullopt;
    const std::size_t cut = SliceEnd(text, at, sliceBytes, end);
    units += ConvertSlice(text.substr(at, cut - at), at == 0, out + units);
    at = cut;
  }
  return units;
}

// The UTF-16 length of bytes that are UTF-8 throughout: a unit for each sequence, two for
// each of four bytes.
qsizetype WideLengthOfUtf8(std::string_view bytes) {
  qsizetype units = 0;
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    units += static_cast<qsizetype>((b & 0xC0) != 0x80) + static_cast<qsizetype>(b >= 0xF0);
  }
  return units;
}

// The UTF-16 length of a slice that holds whole sequences, or -1 when it is not UTF-8 throughout.
qsizetype WideLengthIfUtf8(std::string_view slice) {
  if (!QByteArrayView(slice.data(), static_cast<qsizetype>(slice.size())).isValidUtf8()) return -1;
  return WideLengthOfUtf8(slice);
}

// Bytes copied and looked at in one go, so that the look finds them still in the core's cache.
constexpr std::size_t kLookBytes = std::size_t{64} << 10;

// Puts text's bytes from begin to end at the same places of `to`, by moving their pages where
// it can and else slice by slice, giving each slice's pages back once it is copied; their
// UTF-16 length, or -1 when they are not UTF-8 throughout; nothing when a stop came first (the
// bytes are then unfinished).
std::optional<qsizetype> TakePart(std::string& text, std::size_t begin, std::size_t end, char* to,
                                  std::size_t sliceBytes, const std::stop_token& stop) {
  const bool moved = MovePages(to + begin, text.data() + begin, end - begin);
  // Moved pages are read where they went, the text's own place being emptied.
  const std::string_view bytes = moved ? std::string_view(to, text.size()) : text;
  qsizetype units = 0;
  for (std::size_t at = begin; at < end;) {
    if (stop.stop_requested()) return std::nullopt;
    const std::size_t cut = SliceEnd(bytes, at, sliceBytes, end);
    for (std::size_t look = at; look < cut;) {
      const std::size_t lookEnd = SliceEnd(bytes, look, kLookBytes, cut);
      if (!moved) std::memcpy(to + look, text.data() + look, lookEnd - look);
      if (units >= 0) {
        const std::string_view piece(to + look, lookEnd - look);
        const qsizetype wide = WideLengthIfUtf8(piece);
        units = wide < 0 ? -1 : units + wide;
      }
      look = lookEnd;
    }
    // Only pages wholly inside the slice go, none another thread still copies from.
    if (!moved) ReturnPagesGradually(text.data() + at, cut - at);
    at = cut;
  }
  return units;
}

// Runs work(part) for every part, the first on this thread and the others on helpers.
template <class Work>
void InParts(std::size_t parts, Work work) {
  std::vector<std::jthread> helpers;
  for (std::size_t part = 1; part < parts; ++part) {
    try {
      helpers.emplace_back(work, part);
    } catch (const std::system_error&) {
      // No thread to be had: this one does the part.
      work(part);
    }
  }
  work(0);
}

}  // namespace

QString WideText(std::string_view text, unsigned threads, std::size_t partBytes) {
  return *WideText(text, threads, std::stop_token(), partBytes,
                   std::numeric_limits<std::size_t>::max());
}

std::optional<QString> WideText(std::string_view text, unsigned threads, std::stop_token stop,
                                std::size_t partBytes, std::size_t sliceBytes) {
  if (text.empty()) return QString();
  const std::vector<std::size_t> starts = PartStarts(text, threads, partBytes);
  // UTF-8 never takes fewer bytes than UTF-16 takes units, so each part is converted in place
  // at its own byte offset, and the parts are moved together afterwards.
  QString wide(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  QChar* const base = wide.data();
  std::vector<std::optional<qsizetype>> parts(starts.size());
  const auto convert = [&](std::size_t part) {
    const std::size_t end = part + 1 < starts.size() ? starts[part + 1] : text.size();
    parts[part] = ConvertPart(text, starts[part], end, base + starts[part], sliceBytes, stop);
  };
  InParts(starts.size(), convert);
  if (std::find(parts.begin(), parts.end(), std::nullopt) != parts.end()) return std::nullopt;
  qsizetype length = 0;
  for (std::size_t part = 0; part < starts.size(); ++part) {
    if (part > 0) {
      std::memmove(base + length, base + starts[part],
                   static_cast<std::size_t>(*parts[part]) * sizeof(QChar));
    }
    length += *parts[part];
  }
  wide.truncate(length);
  return wide;
}

TakenListing TakeListing(std::string& text, unsigned threads, std::stop_token stop,
                         std::size_t partBytes, std::size_t sliceBytes) {
  TakenListing taken{ArrayLaidOutLike(text.data(), static_cast<qsizetype>(text.size())),
                     ListingUtf8{}};
  if (text.empty()) return taken;
  // Parts begin after a line feed, where no sequence is cut: the bytes are UTF-8 throughout
  // when every part is.
  const std::vector<std::size_t> starts = PartStarts(text, threads, partBytes);
  std::vector<std::optional<qsizetype>> parts(starts.size());
  char* const to = taken.bytes.data();
  InParts(starts.size(), [&](std::size_t part) {
    const std::size_t end = part + 1 < starts.size() ? starts[part + 1] : text.size();
    parts[part] = TakePart(text, starts[part], end, to, sliceBytes, stop);
  });
  ListingUtf8& read = *taken.read;
  for (const std::optional<qsizetype>& part : parts) {
    if (!part) {
      taken.read.reset();
      return taken;
    }
    if (*part < 0) read.isItsOwnUtf8 = false;
    read.wideLength += *part;
  }
  // The mark would be dropped from the text, and so missing from its UTF-8.
  if (std::string_view(taken.bytes.constData(), text.size()).starts_with("\xEF\xBB\xBF"))
    read.isItsOwnUtf8 = false;
  if (!read.isItsOwnUtf8) read.wideLength = 0;
  return taken;
}

}  // namespace ledgerly
