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

// Check boxes and option buttons with a 13-pixel indicator and a narrow gap before the caption,
// the measures the window's layout was drawn with.
class FormStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace ledgerly
