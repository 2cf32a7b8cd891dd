// One twips-to-pixels function for both windows: at 96 dpi it gives what the Qt window's own
// conversion gave, so that no control of the Qt window moved a pixel when it took it up.
#include <gtest/gtest.h>

#include "window/shared/layout_table.h"

namespace ledgerly {
namespace {

// The Qt window's conversion before: 15 twips to a pixel, halves up.
int QtPixelsBefore(int twips) { return (twips + 15 / 2) / 15; }

TEST(TwipsToPixels, AtTheStandardDpiEqualsTheQtWindowsConversionBefore) {
  // Far beyond any measure of the layout (the window is 7500 twips wide).
  for (int twips = 0; twips <= 200'000; ++twips) {
    ASSERT_EQ(TwipsToPixels(twips, kStandardDpi), QtPixelsBefore(twips)) << twips << " twips";
  }
}

TEST(TwipsToPixels, EveryMeasureOfTheTableIsTheSameAtTheStandardDpi) {
  for (const ControlLayout& layout : ControlTable()) {
    SCOPED_TRACE(layout.name);
    for (const int twips : {layout.left, layout.top, layout.width, layout.height})
      EXPECT_EQ(TwipsToPixels(twips, kStandardDpi), QtPixelsBefore(twips));
  }
  for (const int twips : {kClientWidthTwips, kOuterHeightTwips, kPanelTopTwips})
    EXPECT_EQ(TwipsToPixels(twips, kStandardDpi), QtPixelsBefore(twips));
}

TEST(TwipsToPixels, ScalesWithTheScreensDpiRoundingHalvesUp) {
  EXPECT_EQ(TwipsToPixels(1440, 144), 144);
  EXPECT_EQ(TwipsToPixels(5, 144), 1);  // 0.5 pixel
  EXPECT_EQ(TwipsToPixels(4, 144), 0);  // 0.4 pixel
  EXPECT_EQ(TwipsToPixels(7500, 120), 625);
}

TEST(ControlTable, HoldsOneRowPerControlInTabOrder) {
  ASSERT_EQ(ControlTable().size(), kControlCount);
  for (std::size_t i = 0; i < ControlTable().size(); ++i)
    EXPECT_EQ(ControlTable()[i].tabOrder, static_cast<int>(i)) << ControlTable()[i].name;
}

}  // namespace
}  // namespace ledgerly
