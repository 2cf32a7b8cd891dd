/*
 * Checks CompactPath, which shortens a path to a pixel width by putting "..." for a part of it.
 * The tests measure results with the same font metrics they pass in, so they fix no exact strings
 * for shortened paths but check the width, which parts are kept, and that one more character would
 * not have fitted.
 */
#include "window/qt/compact_path.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QStringList>

namespace ledgerly {
namespace {

constexpr int kWidth = 421;  // nine tenths of the folder label, as the window uses it

// Widths are only compared with others from the same metrics, so the checks do not depend on which
// of the families is installed.
QFontMetrics Surface() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("DejaVu Sans")});
  font.setPointSize(9);
  return QFontMetrics(font);
}

TEST(CompactPath, GivesATextThatFitsBackUnchanged) {
  const QFontMetrics surface = Surface();
  for (const QString& text : {QStringLiteral("/home/ann/data/"), QStringLiteral("/"), QString()}) {
    EXPECT_EQ(CompactPath(text, kWidth, surface.height(), surface), text);
  }
}

TEST(CompactPath, PutsTheEllipsisForInnerComponentsAndKeepsTheLastWhole) {
  const QFontMetrics surface = Surface();
  // 146 characters stand before the last component. The second path drops the final '/' of this,
  // because its last component brings its own.
  const QString head =
      QStringLiteral("/home/ann/") + QStringLiteral("projects/archive/").repeated(8);
  const QString last = QStringLiteral("/季節の写真 2023/");
  for (const QString& text : {head + QStringLiteral("last/"), head.chopped(1) + last}) {
    SCOPED_TRACE(text.toStdString());
    // Searching from the last but one character skips the closing '/', which gives "/last/" for
    // the first path.
    const QString tail = text.mid(text.lastIndexOf(u'/', text.size() - 2));
    const QString compact = CompactPath(text, kWidth, surface.height(), surface);
    EXPECT_LE(surface.horizontalAdvance(compact), kWidth);
    ASSERT_TRUE(compact.endsWith(QStringLiteral("...") + tail));
    // The result is kept, three dots and tail, so taking tail and 3 characters off leaves the
    // start.
    const QString kept = compact.chopped(tail.size() + 3);
    EXPECT_TRUE(text.startsWith(kept));
    EXPECT_FALSE(kept.isEmpty());
    // As much of the start as fits.
    EXPECT_GT(surface.horizontalAdvance(text.left(kept.size() + 1) + QStringLiteral("...") + tail),
              kWidth);
  }
}

TEST(CompactPath, ShortensALastComponentWiderThanTheLabelFromItsStart) {
  const QFontMetrics surface = Surface();
  const QString name = QStringLiteral("report-").repeated(20) + QStringLiteral("2023-12");
  const QString text = QStringLiteral("/home/ann/") + name + QStringLiteral("/");
  const QString compact = CompactPath(text, kWidth, surface.height(), surface);
  EXPECT_LE(surface.horizontalAdvance(compact), kWidth);
  ASSERT_TRUE(compact.startsWith(QStringLiteral("...")));
  EXPECT_TRUE(text.endsWith(compact.mid(3)));
  EXPECT_TRUE(compact.endsWith(QStringLiteral("2023-12/")));
  // The result is three dots and n characters of the path, n + 3 in all; its size less 2 is n + 1,
  // one character more than was kept.
  EXPECT_GT(surface.horizontalAdvance(QStringLiteral("...") + text.right(compact.size() - 2)),
            kWidth);
}

TEST(CompactPath, NeverSplitsACharacterOutsideTheBasicPlane) {
  const QFontMetrics surface = Surface();
  // Each of these characters takes two UTF-16 units, and a cut between them would leave an invalid
  // half.
  const QString text = QStringLiteral("/😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀/") +
                       QStringLiteral("😀").repeated(60) + QStringLiteral("/");
  // The 55 widths from 40 to 418 move the cut along the text, so that it would also fall inside a
  // pair.
  for (int width = 40; width <= kWidth; width += 7) {
    const QString compact = CompactPath(text, width, surface.height(), surface);
    EXPECT_TRUE(compact.isValidUtf16()) << width;
    EXPECT_LE(surface.horizontalAdvance(compact), width);
  }
}

TEST(CompactPath, IsEmptyWhenNotEvenTheEllipsisFits) {
  const QFontMetrics surface = Surface();
  EXPECT_EQ(CompactPath(QStringLiteral("/home/ann/data/"), 2, surface.height(), surface),
            QString());
}

}  // namespace
}  // namespace ledgerly
