// What the window tells beyond its captions: tooltips over the options, and names a screen
// reader reads for the folder list and the progress labels.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>

#include "tests/support/temp_tree.h"
#include "tests/window/qt/window_support.h"

namespace ledgerly {
namespace {

using testing::MessageBoxes;
using testing::TempTree;
using testing::Window;

// The tooltip shown when the mouse rests at the middle of the widget, as Qt shows it.
QString ToolTipShownOver(QWidget& widget) {
  QToolTip::hideText();
  const QPoint at = widget.rect().center();
  QHelpEvent rest(QEvent::ToolTip, at, widget.mapToGlobal(at));
  QApplication::sendEvent(&widget, &rest);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QString Accessible(QWidget& widget, QAccessible::Text which) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
  return accessible == nullptr ? QStringLiteral("(none)") : accessible->text(which);
}

TEST(Help, EveryOptionBoxAndLayoutButtonShowsWhatItDoesAsItsTooltip) {
  Window window;
  ASSERT_TRUE(window.WaitExposed());
  const std::pair<const char*, const char*> expected[] = {
      {"CheckPath", "The start folder in the header"},
      {"CheckDate", "The file's creation time on each line"},
      {"CheckSize", "The file's size on each line"},
      {"CheckByte", "The size in bytes instead of a scaled size"},
      {"CheckVolume", "The volume name on each line, CSV only"},
      {"CheckFree", "The drive's free and total space in the header"},
      {"OptionTXT", "Plain lines, each path relative to the start folder"},
      {"OptionCSV", "Comma-separated quoted fields, with the full folder"},
  };
  for (const auto& [name, tip] : expected) {
    SCOPED_TRACE(name);
    auto* control = window.form.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ToolTipShownOver(*control).toStdString(), tip);
  }
  QToolTip::hideText();
}

TEST(Help, TheListAndTheProgressLabelsHaveNamesAndTheLabelsTellWhatTheyShow) {
  Window window;
  Form1& form = window.form;
  EXPECT_EQ(Accessible(form.List1, QAccessible::Name).toStdString(), "Folders");
  EXPECT_EQ(Accessible(form.Label2, QAccessible::Name).toStdString(), "Phase");
  EXPECT_EQ(Accessible(form.Label1, QAccessible::Name).toStdString(), "Current folder");
  EXPECT_EQ(Accessible(form.Label2, QAccessible::Description), form.Label2.text());

  // After a run the labels show its last phase and folder, and say so.
  TempTree tree;
  tree.File("sub/f.txt");
  window.Add(tree.Root().string());
  MessageBoxes boxes(form);
  form.Command1.click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(form.Label2.text(), QStringLiteral("Send Data to Clipboard"));
  EXPECT_EQ(Accessible(form.Label2, QAccessible::Description), form.Label2.text());
  EXPECT_FALSE(form.Label1.text().isEmpty());
  EXPECT_EQ(Accessible(form.Label1, QAccessible::Description), form.Label1.text());
  EXPECT_EQ(Accessible(form.Label1, QAccessible::Name).toStdString(), "Current folder");
  // Controls with captions keep them as their names.
  EXPECT_EQ(Accessible(form.Command1, QAccessible::Name).toStdString(), "Start");
}

}  // namespace
}  // namespace ledgerly
