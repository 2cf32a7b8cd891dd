// The colours a desktop with a dark theme hands a Qt program: light text on dark grounds.
#pragma once

#include <QColor>
#include <QPalette>

namespace ledgerly {

inline QPalette DarkPalette() {
  const QColor ground(53, 53, 53);
  const QColor field(35, 35, 35);
  const QColor text(230, 230, 230);
  // Roles not set below, such as the shades of a button's edges, are worked out by Qt from this
  // one colour.
  QPalette palette(ground);
  palette.setColor(QPalette::Window, ground);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, field);
  palette.setColor(QPalette::AlternateBase, ground);
  palette.setColor(QPalette::ToolTipBase, field);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, ground);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::red);
  palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  // The calls above set a role in all three colour groups, so the Disabled greys must come after
  // them: set earlier, they would be overwritten with the light text, and a disabled caption would
  // look enabled.
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
  return palette;
}

}  // namespace ledgerly
