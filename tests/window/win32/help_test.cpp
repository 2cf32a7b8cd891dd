// What the window tells beyond its captions: tooltips over the options and over the folder
// list's rows, names a screen reader reads for the list and the progress labels, and rows that
// show the end of a long path.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <iterator>

#include "tests/platform/win32/win32_tree.h"
#include "tests/window/win32/window_support.h"
#include "window/shared/layout_table.h"

namespace ledgerly {
namespace {

using testing::ProcessAsTheProgram;
using testing::WaitUntil;
using testing::Win32Tree;
using testing::Window;

// The tooltip control the window made: a top-level window of the thread that it owns.
HWND ToolTipsOf(HWND form) {
  struct Search {
    HWND owner;
    HWND found = nullptr;
  } search{form};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (_wcsicmp(name, TOOLTIPS_CLASSW) == 0 && GetWindow(window, GW_OWNER) == s->owner) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text the tooltip control keeps for the control.
std::string ToolTipTextOf(HWND tips, HWND form, HWND control) {
  wchar_t text[512] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = form;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text;
  SendMessageW(tips, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
  return win32::Utf8(text);
}

// What the tooltip shows once the mouse rests over the point of the control, as a user sees it;
// empty when none comes up.
std::string ToolTipShownAt(const Window& window, HWND control, POINT at) {
  const HWND tips = ToolTipsOf(window.form.Handle());
  SendMessageW(tips, TTM_POP, 0, 0);
  ClientToScreen(control, &at);
  // The mouse comes from beside the point and rests there; the tooltip shows after its delay.
  SetCursorPos(at.x - 2, at.y);
  ProcessAsTheProgram(window.form);
  SetCursorPos(at.x, at.y);
  if (!WaitUntil(window.form, [&] { return IsWindowVisible(tips) != 0; })) return {};
  wchar_t shown[1024] = {};
  GetWindowTextW(tips, shown, 1024);
  return win32::Utf8(shown);
}

TEST(Help, EveryOptionBoxAndLayoutButtonHasItsTooltip) {
  Window window;
  const HWND tips = ToolTipsOf(window.form.Handle());
  ASSERT_NE(tips, nullptr);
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
    EXPECT_EQ(ToolTipTextOf(tips, window.form.Handle(), window.Control(name)), tip);
  }
}

TEST(Help, TheMouseRestingOnAnOptionOrARowShowsItsTooltip) {
  Window window;
  const std::string parent = "C:\\Users\\ann\\projects\\customers\\2026\\quarterly-reports\\";
  window.Add(parent + "north");
  window.Add(parent + "south");
  ShowWindow(window.form.Handle(), SW_SHOWNORMAL);
  ProcessAsTheProgram(window.form);

  RECT box{};
  GetClientRect(window.Control("CheckByte"), &box);
  EXPECT_EQ(ToolTipShownAt(window, window.Control("CheckByte"), {box.right / 2, box.bottom / 2}),
            "The size in bytes instead of a scaled size");
  const HWND list = window.Control("List1");
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    RECT label{};
    ListView_GetItemRect(list, row, &label, LVIR_LABEL);
    EXPECT_EQ(ToolTipShownAt(window, list,
                             {(label.left + label.right) / 2, (label.top + label.bottom) / 2}),
              window.form.Entries()[static_cast<std::size_t>(row)]);
  }
}

// What a screen reader reads for a control: its name and its description.
struct Accessible {
  std::string name, description;
};

std::string Utf8Of(BSTR text) {
  return text == nullptr ? std::string() : win32::Utf8(std::wstring(text, SysStringLen(text)));
}

Accessible AccessibleOf(HWND control) {
  win32::ComRef<IAccessible> object;
  if (FAILED(AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                        object.OutVoid())))
    return {"(no object)", ""};
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  BSTR description = nullptr;
  object->get_accName(self, &name);
  object->get_accDescription(self, &description);
  Accessible got{Utf8Of(name), Utf8Of(description)};
  SysFreeString(name);
  SysFreeString(description);
  return got;
}

TEST(Help, TheListAndTheProgressLabelsHaveNamesAndTheLabelsTellWhatTheyShow) {
  Window window;
  EXPECT_EQ(AccessibleOf(window.Control("List1")).name, "Folders");
  EXPECT_EQ(AccessibleOf(window.Control("Label2")).name, "Phase");
  EXPECT_EQ(AccessibleOf(window.Control("Label2")).description, "Listing Folders");
  EXPECT_EQ(AccessibleOf(window.Control("Label1")).name, "Current folder");
  EXPECT_EQ(AccessibleOf(window.Control("Label1")).description, "");

  // After a run the labels show its last phase and folder, and say so.
  Win32Tree tree;
  tree.File("sub\\f.txt");
  window.Add(tree.Path("sub"));
  window.Click("Command1");
  ASSERT_EQ(window.messages.seen.size(), 1u);
  EXPECT_EQ(AccessibleOf(window.Control("Label2")).description, "Send Data to Clipboard");
  EXPECT_NE(window.Text("Label1"), "");
  EXPECT_EQ(AccessibleOf(window.Control("Label1")).description, window.Text("Label1"));
  EXPECT_EQ(AccessibleOf(window.Control("Label1")).name, "Current folder");
  // A control with a caption keeps it as its name; the list's rows are its entries.
  EXPECT_EQ(AccessibleOf(window.Control("Command1")).name, "Start");
  EXPECT_EQ(window.Text("List1"), "");
}

// The width of a text in the list's font.
int WidthInList(HWND list, const std::string& text) {
  const win32::WindowDeviceContext dc(list);
  const win32::SelectedFont font(dc.get(),
                                 reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  const std::wstring wide = win32::Wide(text);
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  return size.cx;
}

TEST(FolderList, ARowShowsTheEndOfALongPathCutInsideItAndFitsItsRowAtEveryDpi) {
  const std::string parent = "C:\\Users\\ann\\projects\\customers\\2026\\quarterly-reports\\";
  struct Case {
    std::string folder;
    std::string end;  // what the row's text ends with
    bool cut;
  };
  const Case cases[] = {
      {parent + "north", "\\north\\", true},
      {parent + "south", "\\south\\", true},
      {"C:\\x", "C:\\x\\", false},
      {parent + "a-name-too-long-for-the-whole-list-even-alone", "alone\\", true},
  };
  Window window;
  for (const Case& c : cases) window.Add(c.folder);
  const HWND list = window.Control("List1");
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    if (dpi != 96) {
      RECT suggested{100, 100, 100 + 760, 100 + 180};
      SendMessageW(window.form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    }
    const std::vector<std::string> rows = window.Rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const std::string& whole = window.form.Entries()[row];
      const auto c = std::find_if(std::begin(cases), std::end(cases),
                                  [&](const Case& k) { return k.folder + "\\" == whole; });
      ASSERT_NE(c, std::end(cases)) << whole;
      SCOPED_TRACE(whole);
      const std::string& shown = rows[row];
      EXPECT_TRUE(shown.ends_with(c->end)) << shown;
      EXPECT_EQ(shown.find("...") != std::string::npos, c->cut) << shown;
      if (!c->cut) {
        EXPECT_EQ(shown, whole);
      }
      // Room to spare for the margins the list keeps: it cuts nothing more.
      RECT label{};
      ListView_GetItemRect(list, static_cast<int>(row), &label, LVIR_LABEL);
      EXPECT_LE(WidthInList(list, shown) + 4 * GetSystemMetricsForDpi(SM_CXEDGE, dpi),
                label.right - label.left);
    }
  }
}

}  // namespace
}  // namespace ledgerly
