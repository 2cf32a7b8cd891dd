#include "window/qt/compact_path.h"

#include <functional>

namespace ledgerly {

namespace {

const QString kEllipsis = QStringLiteral("...");

// The largest count in [0, limit] for which fits(count) holds, given that fits(0) holds; a cut
// never falls between the two halves of a surrogate pair.
qsizetype LongestFitting(qsizetype limit, const std::function<bool(qsizetype)>& fits) {
  qsizetype low = 0;
  qsizetype high = limit;
  while (low < high) {
    const qsizetype middle = low + (high - low + 1) / 2;
    if (fits(middle))
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

bool SplitsSurrogatePair(const QString& text, qsizetype at) {
  return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
}

// Where the last component begins, counting the separator before it: a trailing separator
// belongs to the last component.
qsizetype LastComponentStart(const QString& text, QChar separator) {
  if (text.size() < 2) return 0;
  const qsizetype at = text.lastIndexOf(separator, text.size() - 2);
  return at < 0 ? 0 : at;
}

}  // namespace

QString CompactPath(const QString& text, int width, int /*height*/, const QFontMetrics& surface,
                    QChar separator) {
  const auto fits = [&](const QString& candidate) {
    return surface.horizontalAdvance(candidate) <= width;
  };
  if (fits(text)) return text;

  const qsizetype cut = LastComponentStart(text, separator);
  const QString head = text.left(cut);
  const QString tail = kEllipsis + text.mid(cut);
  if (fits(tail)) {
    const qsizetype keep = LongestFitting(head.size(), [&](qsizetype count) {
      return !SplitsSurrogatePair(head, count) && fits(head.left(count) + tail);
    });
    return head.left(keep) + tail;
  }

  if (!fits(kEllipsis)) return {};
  const qsizetype keep = LongestFitting(text.size(), [&](qsizetype count) {
    return !SplitsSurrogatePair(text, text.size() - count) && fits(kEllipsis + text.right(count));
  });
  return kEllipsis + text.right(keep);
}

}  // namespace ledgerly
