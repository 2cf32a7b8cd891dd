#include "window/qt/page_move.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ledgerly {
namespace {

std::string Numbered(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += std::to_string(i) + "\r\n";
  text.resize(bytes);
  return text;
}

// Pages move only between ranges that lie alike within their pages; otherwise nothing is done,
// and the caller copies. Either way the array laid out like the text ends up holding it whole.
TEST(MovePages, MovesBetweenRangesLaidOutAlikeAndLeavesOthersAlone) {
  for (const std::size_t bytes : {std::size_t{100}, std::size_t{5000}, std::size_t{300000}}) {
    const std::string expected = Numbered(bytes);
    std::string text = expected;
    QByteArray alike = ArrayLaidOutLike(text.data(), static_cast<qsizetype>(bytes));
    ASSERT_EQ(alike.size(), static_cast<qsizetype>(bytes));
    // Less than two pages cannot hold a whole one wherever they begin.
    const bool moved = MovePages(alike.data(), text.data(), bytes);
    if (bytes >= 2 * 4096) {
      EXPECT_TRUE(moved) << bytes;
    }
    if (!moved) alike = QByteArray(text.data(), static_cast<qsizetype>(bytes));
    EXPECT_EQ(alike.toStdString(), expected) << bytes;

    std::string other = expected;
    QByteArray unalike = ArrayLaidOutLike(other.data() + 1, static_cast<qsizetype>(bytes));
    unalike.fill('-');
    EXPECT_FALSE(MovePages(unalike.data(), other.data(), bytes)) << bytes;
    EXPECT_EQ(other, expected) << bytes;
    EXPECT_EQ(unalike, QByteArray(static_cast<qsizetype>(bytes), '-')) << bytes;
  }
}

}  // namespace
}  // namespace ledgerly
