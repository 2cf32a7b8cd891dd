// The window's controls as the layout was drawn: kind, caption, place in twips, tab order and
// state at start-up. Both windows build their controls from this one table.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/version.h"

namespace ledgerly {

inline constexpr char kWindowTitle[] = "Ledgerly Ver " LEDGERLY_VERSION;
inline constexpr char kMessageTitle[] = "Ledgerly";
inline constexpr char kBrowserTitle[] = "フォルダを選択してください";
inline constexpr char kNotice[] =
    "Add folders and press Start: the file list goes to the clipboard.";

// The client area's width and the window's outer height at start-up, and the panels' top.
inline constexpr int kClientWidthTwips = 7500;
inline constexpr int kOuterHeightTwips = 1740;
inline constexpr int kPanelTopTwips = 36;
// The folder list's background: light grey.
inline constexpr int kListGrey = 224;

enum class ControlKind { Label, Panel, PushButton, ListBox, CheckBox, OptionButton, Surface };
// Which window a control lies in; its place is relative to that window's client area.
enum class ControlParent { Form, Frame2, Frame3 };

struct ControlLayout {
  const char* name;
  ControlKind kind;
  ControlParent parent;
  const char* caption;           // UTF-8; nullptr for the notice, whose text is kNotice
  int left, top, width, height;  // twips
  int tabOrder;
  bool checked;      // check boxes and option buttons
  bool hidden;       // at start-up
  bool sizedToText;  // a label that takes its caption's width
};

// How many controls the table has, for arrays of one item per control.
inline constexpr std::size_t kControlCount = 20;

// Every control, in tab order.
std::span<const ControlLayout, kControlCount> ControlTable();
// The control of that name; it must be in the table.
const ControlLayout& ControlNamed(std::string_view name);

// Whether a control of that kind takes the keyboard focus: those the user works with.
bool TakesFocus(ControlKind kind);

// What a control tells beyond its caption: the tooltip over it, and the name a screen reader
// gives it where its caption does not name it (a list, a label that shows changing text).
struct ControlHelp {
  const char* name;            // the control's name in the table
  const char* toolTip;         // nullptr: none
  const char* accessibleName;  // nullptr: the caption names it
};

// The controls that have a tooltip or an accessible name of their own.
std::span<const ControlHelp> ControlHelpTable();
// The tooltip over the control of that name, or nullptr.
const char* ToolTipOf(std::string_view name);
// The accessible name of the control of that name, or nullptr.
const char* AccessibleNameOf(std::string_view name);

// The dots per inch at which a pixel is 15 twips: a screen at 100 %, and Qt's
// device-independent pixel.
inline constexpr int kStandardDpi = 96;

// Twips to pixels at dpi dots per inch, rounded to the nearest pixel (halves up): 15 twips to
// a pixel at 96 dpi. Both windows place their controls with it.
constexpr int TwipsToPixels(int twips, int dpi) { return (twips * dpi + 720) / 1440; }

}  // namespace ledgerly
