#include "window/qt/wide_text.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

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

// Converts text's bytes from begin to end into out, slice by slice; the units written, or
// nothing when a stop came first.
std::optional<qsizetype> ConvertPart(std::string_view text, std::size_t begin, std::size_t end,
                                     QChar* out, std::size_t sliceBytes,
                                     const std::stop_token& stop) {
  qsizetype written = 0;
  for (std::size_t at = begin; at < end;) {
    if (stop.stop_requested()) return std::nullopt;
    const std::size_t cut = SliceEnd(text, at, sliceBytes, end);
    written += ConvertSlice(text.substr(at, cut - at), at == 0, out + written);
    at = cut;
  }
  return written;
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
  std::vector<std::optional<qsizetype>> units(starts.size());
  const auto convert = [&](std::size_t part) {
    const std::size_t end = part + 1 < starts.size() ? starts[part + 1] : text.size();
    units[part] = ConvertPart(text, starts[part], end, base + starts[part], sliceBytes, stop);
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < starts.size(); ++part) {
      try {
        helpers.emplace_back(convert, part);
      } catch (const std::system_error&) {
        // No thread to be had: this one converts the part.
        convert(part);
      }
    }
    convert(0);
  }
  if (std::find(units.begin(), units.end(), std::nullopt) != units.end()) return std::nullopt;
  qsizetype length = *units[0];
  for (std::size_t part = 1; part < starts.size(); ++part) {
    std::memmove(base + length, base + starts[part],
                 static_cast<std::size_t>(*units[part]) * sizeof(QChar));
    length += *units[part];
  }
  wide.truncate(length);
  return wide;
}

}  // namespace ledgerly
