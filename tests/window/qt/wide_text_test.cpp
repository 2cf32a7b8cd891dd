#include "window/qt/wide_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <string_view>

namespace ledgerly {
namespace {

QString Expected(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Parts of a few bytes, so that every boundary below falls on a part's edge somewhere.
TEST(WideText, EqualsQtsOwnConversionWhereverThePartsBegin) {
  const std::string cases[] = {
      "\xEF\xBB\xBF"
      "first\r\n\xEF\xBB\xBF"
      "after a feed\r\n",                                           // only the first mark goes
      "a\xE2\n\xF0\r\n\xE2\x82\nb\r\n",                             // unfinished before feeds
      "x\r\n\xF0\x9F\x98\x80\r\n\xE3\x81\x82\r\n\xED\xA0\x80\r\n",  // four bytes, a surrogate
      "\xC0\x80\r\n\xF4\x90\x80\x80\r\n\xFF\xFE\r\nend\xE2\x82",    // overlong, too high, cut off
      "no line feed at all \xE3\x81\x82\xE3\x81",
      "\n\n\n\n",
      "",
  };
  for (const std::string& text : cases) {
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      for (const std::size_t partBytes : {1u, 2u, 5u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, parts of " << partBytes
                                        << " bytes, text " << testing::PrintToString(text));
        EXPECT_EQ(WideText(text, threads, partBytes), Expected(text));
        for (const std::size_t sliceBytes : {1u, 3u, 7u}) {
          SCOPED_TRACE(testing::Message() << "slices of " << sliceBytes << " bytes");
          EXPECT_EQ(WideText(text, threads, std::stop_token(), partBytes, sliceBytes),
                    Expected(text));
        }
      }
    }
  }
}

// Whether the bytes are what their text gives back as UTF-8 is told exactly, wherever the parts
// and slices begin: they are when every byte is part of a UTF-8 sequence and no byte order mark
// opens the text (it is dropped); then the text's length is told too.
TEST(TakeListing, TellsWhetherTheBytesAreTheTextsOwnUtf8) {
  const std::string pieces[] = {"a",
                                "\r\n",
                                "\xE3\x81\x82",
                                "\xF0\x9F\x98\x80",
                                "\xEF\xBB\xBF",
                                "\xC3",
                                "\x80",
                                "\xFF",
                                "\xE2\x82",
                                "\xED\xA0\x80",
                                "\xC0\x80",
                                "\xF4\x90\x80\x80",
                                "\xEF\xBF\xBE",
                                "\xEF\xB7\x90",
                                "\xF4\x8F\xBF\xBF"};
  std::mt19937 random(20261231);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 60);
  for (int round = 0; round < 600; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
    std::string taken = text;
    const std::optional<ListingUtf8> read =
        TakeListing(taken, 1 + static_cast<unsigned>(round % 4), std::stop_token(),
                    1 + static_cast<std::size_t>(round % 5),
                    1 + static_cast<std::size_t>(round % 9))
            .read;
    ASSERT_TRUE(read);
    const QString wide = Expected(text);
    const QByteArray back = wide.toUtf8();
    const bool own =
        std::string_view(back.constData(), static_cast<std::size_t>(back.size())) == text;
    ASSERT_EQ(read->isItsOwnUtf8, own) << testing::PrintToString(text);
    if (own) {
      ASSERT_EQ(read->wideLength, wide.size()) << testing::PrintToString(text);
    }
  }
}

TEST(TakeListing, ReadsNothingOnceAStopIsRequested) {
  std::string text;
  for (int line = 0; line < 1000; ++line) text += "a line of the listing \xE3\x81\x82\r\n";
  std::stop_source stop;
  stop.request_stop();
  std::string taken = text;
  EXPECT_EQ(TakeListing(taken, 4, stop.get_token(), 64, 32).read, std::nullopt);
  taken = text;
  const std::optional<ListingUtf8> read =
      TakeListing(taken, 4, std::stop_source().get_token(), 64, 32).read;
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->isItsOwnUtf8);
  EXPECT_EQ(read->wideLength, Expected(text).size());
}

// Long enough to span many pages and several pieces looked at in one go, so that pages go back
// in the middle of parts and slices: a page given back before it was copied, or by a part that
// does not hold it, comes out as zeros. A byte of no sequence near the end is seen in any piece.
TEST(TakeListing, CopiesTheTextsBytesWhereverThePartsAndSlicesBegin) {
  std::string text;
  for (int i = 0; i < 12000; ++i) text += "line " + std::to_string(i) + " \xE3\x81\x82\r\n";
  std::string spoilt = text;
  spoilt[spoilt.size() - 5] = '\xFF';
  for (const std::string& whole : {text, spoilt}) {
    for (const std::size_t length : {whole.size(), std::size_t{7}, std::size_t{0}}) {
      const std::string expected = whole.substr(0, length);
      const bool own = Expected(expected).toUtf8().toStdString() == expected;
      for (const unsigned threads : {1u, 3u, 8u}) {
        for (const std::size_t partBytes : {1u, 5u, 4096u}) {
          for (const std::size_t sliceBytes :
               {std::size_t{1}, std::size_t{4097}, std::size_t{30000}, std::size_t{1} << 20}) {
            std::string taken = expected;
            const TakenListing got =
                TakeListing(taken, threads, std::stop_token(), partBytes, sliceBytes);
            const auto where = testing::Message() << threads << " threads, parts of " << partBytes
                                                  << ", slices of " << sliceBytes;
            ASSERT_EQ(
                std::string_view(got.bytes.constData(), static_cast<std::size_t>(got.bytes.size())),
                expected)
                << where;
            ASSERT_TRUE(got.read) << where;
            ASSERT_EQ(got.read->isItsOwnUtf8, own) << where;
          }
        }
      }
    }
  }
}

TEST(WideText, GivesNothingOnceAStopIsRequested) {
  std::string text;
  for (int line = 0; line < 1000; ++line) text += "a line of the listing\r\n";
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(WideText(text, 4, stop.get_token(), 64, 32), std::nullopt);
  EXPECT_EQ(WideText(text, 4, std::stop_source().get_token(), 64, 32), Expected(text));
}

TEST(WideText, EqualsQtsOwnConversionOnRandomBytes) {
  // Lines of ASCII, valid and broken sequences, byte order marks and stray bytes.
  const std::string pieces[] = {"a",
                                "Zz 9",
                                "\r\n",
                                "\n",
                                "\xE3\x81\x82",
                                "\xC3",
                                "\x80",
                                "\xF0\x9F\x98\x80",
                                "\xEF\xBB\xBF",
                                "\xFF",
                                "\xE2\x82",
                                "\xED\xB0\x80"};
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 400);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
    const unsigned threads = 2 + static_cast<unsigned>(round % 7);
    const std::size_t partBytes = 1 + static_cast<std::size_t>(round % 13);
    const std::size_t sliceBytes = 1 + static_cast<std::size_t>(round % 17);
    ASSERT_EQ(WideText(text, threads, std::stop_token(), partBytes, sliceBytes), Expected(text))
        << testing::PrintToString(text) << " on " << threads << " threads";
  }
}

}  // namespace
}  // namespace ledgerly
