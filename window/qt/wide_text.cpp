#include "window/qt/wide_text.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace ledgerly {

namespace {

// Where the parts begin: each part but the first starts just after a line feed, and so at the
// start of a character whatever came before, and ends where no character is left unfinished.
std::vector<std::size_t> PartStarts(std::string_view text, unsigned threads,
                                    std::size_t partBytes) {
  std::vector<std::size_t> starts{0};
  const std::size_t parts =
      std::clamp<std::size_t>(text.size() / std::max<std::size_t>(partBytes, 1), 1, threads);
  const std::size_t step = text.size() / parts;
  for (std::size_t part = 1; part < parts; ++part) {
    const std::size_t feed = text.find('\n', std::max(starts.back(), part * step));
    if (feed == std::string_view::npos || feed + 1 >= text.size()) break;
    starts.push_back(feed + 1);
  }
  return starts;
}

// Converts one part into out, which has room for one unit per byte; returns the units written.
// Only the text's very start drops a byte order mark, as QString::fromUtf8 does.
qsizetype ConvertPart(std::string_view part, bool textStart, QChar* out) {
  QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
  if (!textStart) flags |= QStringConverter::Flag::ConvertInitialBom;
  QStringDecoder decoder(QStringConverter::Utf8, flags);
  const QByteArrayView bytes(part.data(), static_cast<qsizetype>(part.size()));
  return decoder.appendToBuffer(out, bytes) - out;
}

}  // namespace

QString WideText(std::string_view text, unsigned threads, std::size_t partBytes) {
  const std::vector<std::size_t> starts = PartStarts(text, threads, partBytes);
  if (starts.size() == 1)
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));

  // UTF-8 never takes fewer bytes than UTF-16 takes units, so each part is converted in place
  // at its own byte offset, and the parts are moved together afterwards.
  QString wide(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  QChar* const base = wide.data();
  std::vector<qsizetype> units(starts.size());
  const auto convert = [&](std::size_t part) {
    const std::size_t end = part + 1 < starts.size() ? starts[part + 1] : text.size();
    units[part] =
        ConvertPart(text.substr(starts[part], end - starts[part]), part == 0, base + starts[part]);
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
  qsizetype length = units[0];
  for (std::size_t part = 1; part < starts.size(); ++part) {
    std::memmove(base + length, base + starts[part],
                 static_cast<std::size_t>(units[part]) * sizeof(QChar));
    length += units[part];
  }
  wide.truncate(length);
  return wide;
}

}  // namespace ledgerly
