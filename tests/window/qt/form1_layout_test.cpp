#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScreen>

#include "tests/window/qt/window_support.h"

namespace ledgerly {
namespace {

using testing::Window;

constexpr int kSizedToText = -1;

struct ControlState {
  const char* name;
  const char* kind;
  const char* caption;
  QRect geometry;  // pixels; a width of kSizedToText: the caption's width
  bool checked;
  bool hidden;
};

QString CaptionOf(const QWidget& widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  return {};
}

TEST(Form1Layout, EveryControlStartsWithItsNameCaptionPlaceAndState) {
  Window window;
  const QString notice = window.form.Label3.text();
  const ControlState table[] = {
      {"Label3", "QLabel", nullptr, {69, 75, kSizedToText, 0}, false, false},
      {"Frame2", "QFrame", "", {6, 2, 486, 67}, false, true},
      {"Command2", "QPushButton", "STOP", {396, 12, 65, 21}, false, false},
      {"Label2", "QLabel", "Listing Folders", {144, 14, kSizedToText, 0}, false, false},
      {"Label1", "QLabel", "", {7, 35, 468, 16}, false, false},
      {"Frame3", "QFrame", "", {6, 2, 486, 67}, false, false},
      {"List1", "QListWidget", "", {9, 4, 121, 60}, false, false},
      {"Command4", "QPushButton", "Add Folder", {134, 6, 104, 22}, false, false},
      {"Command5", "QPushButton", "Delete Selected", {134, 33, 66, 30}, false, false},
      {"CheckSize", "QCheckBox", "Size", {282, 32, 41, 15}, true, false},
      {"Command1", "QPushButton", "Start", {248, 5, 159, 25}, false, false},
      {"Command3", "QPushButton", "Quit", {412, 7, 67, 21}, false, false},
      {"Picture1", "QWidget", "", {18, 118, 55, 52}, false, true},
      {"CheckPath", "QCheckBox", "Path", {212, 32, 43, 15}, true, false},
      {"CheckDate", "QCheckBox", "Date", {282, 50, 49, 15}, true, false},
      {"CheckByte", "QCheckBox", "Byte", {338, 50, 45, 15}, true, false},
      {"OptionTXT", "QRadioButton", "TXT", {370, 33, 51, 12}, true, false},
      {"OptionCSV", "QRadioButton", "CSV", {420, 33, 51, 12}, false, false},
      {"CheckFree", "QCheckBox", "Free Space", {390, 51, 85, 13}, true, false},
      {"CheckVolume", "QCheckBox", "Volume", {212, 50, 63, 15}, true, false},
  };
  for (const ControlState& expected : table) {
    SCOPED_TRACE(expected.name);
    const auto* widget = window.form.findChild<QWidget*>(QString::fromLatin1(expected.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->inherits(expected.kind));
    EXPECT_EQ(CaptionOf(*widget), expected.caption ? QString::fromUtf8(expected.caption) : notice);
    QRect geometry = expected.geometry;
    if (geometry.width() == kSizedToText) geometry.setSize(widget->sizeHint());
    EXPECT_EQ(widget->geometry(), geometry);
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    EXPECT_EQ(button != nullptr && button->isChecked(), expected.checked);
    EXPECT_EQ(widget->isHidden(), expected.hidden);
  }
}

TEST(Form1Layout, NoticeIsOneLineInsideTheWindow) {
  Window window;
  const QLabel& notice = window.form.Label3;
  EXPECT_FALSE(notice.text().isEmpty());
  EXPECT_FALSE(notice.text().contains(u'\n'));
  EXPECT_LE(notice.geometry().right(), window.form.width());
  EXPECT_LE(notice.geometry().bottom(), window.form.height());
}

TEST(Form1Layout, WindowIsFixedUnmaximizableCentredAndShowsOnlyThePanelArea) {
  Window window;
  const Form1& form = window.form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ledgerly Ver 2.7"));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  // 7500 twips inside, 1740 twips outside: the offscreen platform draws a thin frame.
  EXPECT_EQ(form.width(), 500);
  EXPECT_EQ(form.frameGeometry().height(), 116);
  EXPECT_LT(form.height(), 116);
  EXPECT_GT(form.Picture1.geometry().top(), form.height());
  const QPoint offset = form.frameGeometry().center() - form.screen()->availableGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2);
}

TEST(Form1Layout, ListAndPhaseLabelHaveTheirColourAndFont) {
  Window window;
  EXPECT_EQ(window.form.List1.palette().color(QPalette::Base), QColor(224, 224, 224));
  const QFont font = window.form.Label2.font();
  EXPECT_EQ(font.families(),
            QStringList({"ＭＳ Ｐゴシック", "IPAPGothic", "Noto Sans CJK JP", "VL PGothic"}));
  EXPECT_EQ(font.pointSizeF(), 10.5);
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(window.form.List1.count(), 0);
}

TEST(Form1Layout, TabFollowsTheControlsOrder) {
  Window window;
  const QStringList expected = {"Command2",  "List1",     "Command4",  "Command5",   "CheckSize",
                                "Command1",  "Command3",  "CheckPath", "CheckDate",  "CheckByte",
                                "OptionTXT", "OptionCSV", "CheckFree", "CheckVolume"};
  QStringList chain;
  QWidget* widget = &window.form.Command2;
  do {
    if (expected.contains(widget->objectName())) chain << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != &window.form.Command2);
  EXPECT_EQ(chain, expected);
}

TEST(Form1Layout, TxtAndCsvExcludeEachOther) {
  Window window;
  window.form.OptionCSV.click();
  EXPECT_TRUE(window.form.OptionCSV.isChecked());
  EXPECT_FALSE(window.form.OptionTXT.isChecked());
  window.form.OptionTXT.click();
  EXPECT_FALSE(window.form.OptionCSV.isChecked());
}

}  // namespace
}  // namespace ledgerly
