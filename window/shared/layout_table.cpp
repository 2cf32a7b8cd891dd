#include "window/shared/layout_table.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace ledgerly {

namespace {

using enum ControlKind;
using enum ControlParent;

constexpr ControlLayout kControls[] = {
    {"Label3", Label, Form, nullptr, 1035, 1125, 4200, 180, 0, false, false, true},
    {"Frame2", Panel, Form, "", 90, kPanelTopTwips, 7290, 1005, 1, false, true, false},
    {"Command2", PushButton, Frame2, "STOP", 5940, 180, 975, 312, 2, false, false, false},
    {"Label2", Label, Frame2, "Listing Folders", 2160, 210, 1470, 210, 3, false, false, true},
    {"Label1", Label, Frame2, "", 105, 525, 7020, 240, 4, false, false, false},
    {"Frame3", Panel, Form, "", 90, kPanelTopTwips, 7290, 1005, 5, false, false, false},
    {"List1", ListBox, Frame3, "", 135, 60, 1815, 900, 6, false, false, false},
    {"Command4", PushButton, Frame3, "Add Folder", 2010, 90, 1560, 330, 7, false, false, false},
    {"Command5", PushButton, Frame3, "Delete Selected", 2010, 495, 990, 450, 8, false, false,
     false},
    {"CheckSize", CheckBox, Frame3, "Size", 4230, 480, 615, 225, 9, true, false, false},
    {"Command1", PushButton, Frame3, "Start", 3720, 69, 2385, 372, 10, false, false, false},
    {"Command3", PushButton, Frame3, "Quit", 6180, 99, 1005, 312, 11, false, false, false},
    {"Picture1", Surface, Form, "", 270, 1770, 825, 780, 12, false, true, false},
    {"CheckPath", CheckBox, Frame3, "Path", 3180, 480, 645, 225, 13, true, false, false},
    {"CheckDate", CheckBox, Frame3, "Date", 4230, 750, 735, 225, 14, true, false, false},
    {"CheckByte", CheckBox, Frame3, "Byte", 5070, 750, 675, 225, 15, true, false, false},
    {"OptionTXT", OptionButton, Frame3, "TXT", 5550, 502, 765, 180, 16, true, false, false},
    {"OptionCSV", OptionButton, Frame3, "CSV", 6300, 502, 765, 180, 17, false, false, false},
    {"CheckFree", CheckBox, Frame3, "Free Space", 5850, 765, 1275, 195, 18, true, false, false},
    {"CheckVolume", CheckBox, Frame3, "Volume", 3180, 750, 945, 225, 19, true, false, false},
};

// The count the windows size their arrays by is the table's, and the table is in tab order.
static_assert(std::size(kControls) == kControlCount);
constexpr bool InTabOrder() {
  for (std::size_t i = 0; i < std::size(kControls); ++i)
    if (kControls[i].tabOrder != static_cast<int>(i)) return false;
  return true;
}
static_assert(InTabOrder());

// Short texts, in the captions' words: what each option does to the listing.
constexpr ControlHelp kHelp[] = {
    {"List1", nullptr, "Folders"},
    {"Label2", nullptr, "Phase"},
    {"Label1", nullptr, "Current folder"},
    {"CheckSize", "The file's size on each line", nullptr},
    {"CheckPath", "The start folder in the header", nullptr},
    {"CheckDate", "The file's creation time on each line", nullptr},
    {"CheckByte", "The size in bytes instead of a scaled size", nullptr},
    {"OptionTXT", "Plain lines, each path relative to the start folder", nullptr},
    {"OptionCSV", "Comma-separated quoted fields, with the full folder", nullptr},
    {"CheckFree", "The drive's free and total space in the header", nullptr},
    {"CheckVolume", "The volume name on each line, CSV only", nullptr},
};

constexpr bool NamesAControl(std::string_view name) {
  return std::any_of(std::begin(kControls), std::end(kControls),
                     [&](const ControlLayout& control) { return name == control.name; });
}
constexpr bool EveryHelpNamesAControl() {
  return std::all_of(std::begin(kHelp), std::end(kHelp),
                     [](const ControlHelp& help) { return NamesAControl(help.name); });
}
static_assert(EveryHelpNamesAControl());

const ControlHelp* HelpOf(std::string_view name) {
  const auto* found = std::find_if(std::begin(kHelp), std::end(kHelp),
                                   [&](const ControlHelp& help) { return name == help.name; });
  return found == std::end(kHelp) ? nullptr : found;
}

}  // namespace

std::span<const ControlLayout, kControlCount> ControlTable() { return kControls; }

const ControlLayout& ControlNamed(std::string_view name) {
  const auto* found =
      std::find_if(std::begin(kControls), std::end(kControls),
                   [&](const ControlLayout& control) { return name == control.name; });
  // A name not in the table is a programming error in a caller with a literal name.
  if (found == std::end(kControls)) std::abort();
  return *found;
}

bool TakesFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::ListBox:
    case ControlKind::CheckBox:
    case ControlKind::OptionButton:
      return true;
    case ControlKind::Label:
    case ControlKind::Panel:
    case ControlKind::Surface:
      return false;
  }
  return false;
}

std::span<const ControlHelp> ControlHelpTable() { return kHelp; }

const char* ToolTipOf(std::string_view name) {
  const ControlHelp* help = HelpOf(name);
  return help == nullptr ? nullptr : help->toolTip;
}

const char* AccessibleNameOf(std::string_view name) {
  const ControlHelp* help = HelpOf(name);
  return help == nullptr ? nullptr : help->accessibleName;
}

}  // namespace ledgerly
