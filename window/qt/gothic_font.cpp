/*
 * Builds a fresh font per call from families in order of preference.
 */
#include "window/qt/gothic_font.h"

#include <QStringList>

namespace ledgerly {

QFont GothicFont(qreal points, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")});
  // The phase caption asks for 10.5 points, which the integer setPointSize could not hold.
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace ledgerly
