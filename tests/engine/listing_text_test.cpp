#include <gtest/gtest.h>

#include "engine/listing_text.h"

namespace ledgerly {
namespace {

// Every byte value at every position of a word and of the tail: only 1 to 31 and 127 change.
TEST(AppendListingText, WritesExactlyTheControlCharactersAsQuestionMarks) {
  for (int byte = 1; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text(19, 'a');
      text[at] = static_cast<char>(byte);
      std::string expected = text;
      if (byte < 32 || byte == 127) expected[at] = '?';
      std::string out = "x";
      AppendListingText(out, text);
      ASSERT_EQ(out, "x" + expected) << "byte " << byte << " at " << at;
    }
  }
  std::string out;
  AppendListingText(out, "\n\r\t\x7f");
  EXPECT_EQ(out, "????");
}

}  // namespace
}  // namespace ledgerly
