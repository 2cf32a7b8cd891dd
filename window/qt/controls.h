// Control behaviour the window's layout relies on that Qt's widgets do not have by default.
#pragma once

#include <QProxyStyle>
#include <QPushButton>

namespace ledgerly {

// A push button whose caption wraps onto further rows when it is wider than the button.
class WrappingButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Makes Return and Enter click the push button they are pressed on, as Space does: a focused
// button of a Windows dialog clicks on either key.
class EnterClicksButton : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Check boxes and option buttons with a 13-pixel indicator and a narrow gap before the caption,
// the measures the window's layout was drawn with.
class FormStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace ledgerly
