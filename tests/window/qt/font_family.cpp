// font_family: writes, one a line, the families Qt draws the window's texts with, in its
// regular face and in the bold face of the phase label: the messages, which are Japanese, and
// the captions, which are English.
#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <cstdio>

#include "engine/listing.h"
#include "window/qt/gothic_font.h"
#include "window/shared/layout_table.h"

namespace {

QSet<QString> FamiliesDrawing(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QSet<QString> families;
  for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
  return families;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString texts[] = {
      QString::fromUtf8(ledgerly::kBrowserTitle),
      QString::fromUtf8(ledgerly::kMsgInterrupted.data(),
                        static_cast<qsizetype>(ledgerly::kMsgInterrupted.size())),
      QString::fromUtf8(ledgerly::kNotice),
  };
  QSet<QString> families;
  for (const QFont& font : {ledgerly::GothicFont(9, false), ledgerly::GothicFont(10.5, true)}) {
    for (const QString& text : texts) families.unite(FamiliesDrawing(text, font));
  }
  for (const QString& family : families) std::printf("%s\n", qPrintable(family));
  return 0;
}
