// The texts both windows give their controls beyond the captions.
#include <gtest/gtest.h>

#include <string>

#include "window/shared/layout_table.h"

namespace ledgerly {
namespace {

TEST(ControlHelp, EveryOptionBoxAndLayoutButtonTellsWhatItDoesInOneShortLine) {
  int options = 0;
  for (const ControlLayout& control : ControlTable()) {
    const bool option =
        control.kind == ControlKind::CheckBox || control.kind == ControlKind::OptionButton;
    SCOPED_TRACE(control.name);
    const char* tip = ToolTipOf(control.name);
    if (!option) {
      // Controls of other kinds must give null; even an empty tip fails here.
      EXPECT_EQ(tip, nullptr);
      continue;
    }
    ++options;
    // Ends the test on a missing tip, since building a std::string from null is undefined.
    ASSERT_NE(tip, nullptr);
    const std::string text = tip;
    // The limit counts bytes, so a character of several UTF-8 bytes uses up more of it.
    EXPECT_LE(text.size(), 60u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text, control.caption);
  }
  // Without this count the loop would also pass over a table with no option controls.
  EXPECT_EQ(options, 8);
  EXPECT_STREQ(ToolTipOf("CheckByte"), "The size in bytes instead of a scaled size");
  EXPECT_STREQ(ToolTipOf("CheckVolume"), "The volume name on each line, CSV only");
}

TEST(ControlHelp, TheFolderListAndTheProgressLabelsHaveAccessibleNames) {
  for (const char* name : {"List1", "Label2", "Label1"}) {
    SCOPED_TRACE(name);
    // EXPECT_STRNE counts null as different from "", so alone it would let a missing name pass.
    ASSERT_NE(AccessibleNameOf(name), nullptr);
    EXPECT_STRNE(AccessibleNameOf(name), "");
  }
  // A button is named by its caption.
  EXPECT_EQ(AccessibleNameOf("Command1"), nullptr);
}

}  // namespace
}  // namespace ledgerly
