/*
 * Each class changes one override and leaves the rest to Qt: the painting of a caption, the
 * filtering of key presses and the lookup of a few pixel measures.
 */
#include "window/qt/controls.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace ledgerly {

void WrappingButton::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // With the text cleared the style draws the button without a caption; it would otherwise appear
  // twice, once on a single row.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  const QRect caption = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  // An enabled button keeps the Active colour even while its window is inactive.
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(caption, Qt::AlignCenter | Qt::TextWordWrap, text());
}

bool EnterClicksButton::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Enter of the keypad comes with the keypad modifier; any other modifier is another key.
  if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  auto* button = qobject_cast<QPushButton*>(watched);
  if (button == nullptr || !button->isEnabled()) return false;
  // A held key clicks once: its repeats are swallowed too, as true ends the event here.
  if (!key->isAutoRepeat()) button->click();
  return true;
}

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return 13;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
      return 3;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

}  // namespace ledgerly
