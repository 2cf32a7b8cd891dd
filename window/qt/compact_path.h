// Shortens a path with an ellipsis so that it fits one row of a label.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace ledgerly {

// Gives text shortened to fit width pixels when drawn with surface's font; a text that fits is
// given back unchanged. The last path component (with the separator before it and a trailing
// one, if any) stays whole and "..." takes the place of as little of the start as needed.
// When even "..." and the last component do not fit, the component itself gives way: "..."
// followed by as much of the text's end as fits, so that the end of the name stays readable.
// When not even "..." fits, the result is empty. The text is drawn on a single row, so height
// does not limit it.
QString CompactPath(const QString& text, int width, int height, const QFontMetrics& surface,
                    QChar separator = u'/');

}  // namespace ledgerly
