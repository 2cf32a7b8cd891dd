// Window measures are kept in twips, the unit the layout was drawn in, and turned into
// device-independent pixels (96 per inch, so 15 twips each) where Qt needs them.
#pragma once

#include <QRect>

namespace ledgerly {

inline constexpr int kTwipsPerPixel = 15;

// Rounded to the nearest pixel, halves away from zero.
constexpr int Px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

inline QRect PxRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

}  // namespace ledgerly
