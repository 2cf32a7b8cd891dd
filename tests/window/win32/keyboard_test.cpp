// The keyboard as a Windows dialog has it: where the focus starts, that it comes back after
// another window had it, Tab, and the keys that click a focused button or stop a run.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include "tests/platform/win32/win32_tree.h"
#include "tests/window/win32/window_support.h"

namespace ledgerly {
namespace {

using testing::kDone;
using testing::kInterrupted;
using testing::ProcessAsTheProgram;
using testing::QueueKey;
using testing::WaitUntil;
using testing::Win32Tree;
using testing::Window;

// The name in the layout table of the control that has the focus; the class of any other
// window that has it.
std::string FocusName(const Window& window) {
  const HWND focus = GetFocus();
  if (focus == nullptr) return "(none)";
  for (const ControlLayout& layout : ControlTable())
    if (window.Control(layout.name) == focus) return layout.name;
  if (focus == window.form.Handle()) return "the window itself";
  wchar_t name[64] = {};
  GetClassNameW(focus, name, 64);
  return "a " + win32::Utf8(name);
}

// The window on the screen and active, as a user starts it.
void Show(const Window& window) {
  ShowWindow(window.form.Handle(), SW_SHOWNORMAL);
  ProcessAsTheProgram(window.form);
}

// A top-level window of another kind, with a box that takes the focus, while it lives.
class OtherWindow {
 public:
  explicit OtherWindow(HWND owner = nullptr)
      : window_(CreateWindowExW(0, L"STATIC", L"another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                10, 10, 200, 100, owner, nullptr, nullptr, nullptr)),
        box_(CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 100, 20,
                             window_, nullptr, nullptr, nullptr)) {}
  ~OtherWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;

  HWND Handle() const { return window_; }
  HWND Box() const { return box_; }

 private:
  HWND window_;
  HWND box_;
};

TEST(Focus, StartsOnTheFirstControlInTabOrderAndTabGoesOnFromThere) {
  Window window;
  Show(window);
  ASSERT_TRUE(WaitUntil(window.form, [&] { return GetActiveWindow() == window.form.Handle(); }));
  EXPECT_EQ(FocusName(window), "List1");
  QueueKey(VK_TAB);
  ProcessAsTheProgram(window.form);
  EXPECT_EQ(FocusName(window), "Command4");
}

TEST(Focus, ComesBackToItsControlWhenTheWindowIsActivatedAgain) {
  Window window;
  Show(window);
  SetFocus(window.Control("CheckDate"));
  {
    const OtherWindow other;
    SetActiveWindow(other.Handle());
    SetFocus(other.Box());
    ProcessAsTheProgram(window.form);
    ASSERT_EQ(GetFocus(), other.Box());
    SetActiveWindow(window.form.Handle());
    ProcessAsTheProgram(window.form);
    EXPECT_EQ(FocusName(window), "CheckDate");
  }
  // The other window gone, the activation falls back to this one.
  ProcessAsTheProgram(window.form);
  EXPECT_EQ(FocusName(window), "CheckDate");
}

TEST(Focus, ComesBackToAddFolderWhenTheBrowserCloses) {
  Window window;
  Show(window);
  // A modal browser: the window disabled under it and the focus in its own box, until it goes.
  std::string focusWhileOpen;
  window.browser.whileOpen = [&](HWND owner) {
    EnableWindow(owner, FALSE);
    {
      const OtherWindow browser(owner);
      SetFocus(browser.Box());
      focusWhileOpen = FocusName(window);
      EnableWindow(owner, TRUE);
    }
  };
  window.browser.answers.push_back(L"C:\\data");
  // A click on the button gives it the focus, as the mouse does.
  SendMessageW(window.Control("Command4"), BM_CLICK, 0, 0);
  ProcessAsTheProgram(window.form);

  EXPECT_EQ(focusWhileOpen, "a Edit");
  EXPECT_EQ(window.form.Entries(), std::vector<std::string>{"C:\\data\\"});
  EXPECT_EQ(FocusName(window), "Command4");
}

TEST(Keys, ReturnOnAFocusedButtonClicksIt) {
  struct Case {
    const char* button;
    std::function<bool(const Window&)> clicked;
  };
  const Case cases[] = {
      {"Command4", [](const Window& w) { return w.browser.calls == 1; }},
      {"Command5", [](const Window& w) { return w.form.Entries().size() == 1; }},
      {"Command1", [](const Window& w) { return w.messages.seen.size() == 1; }},
      {"Command3", [](const Window& w) { return w.form.Handle() == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Window window;
    window.Add("C:\\a");
    window.Add("C:\\b");
    window.browser.calls = 0;
    window.Tick(0);
    Show(window);
    SetFocus(window.Control(c.button));
    QueueKey(VK_RETURN);
    ProcessAsTheProgram(window.form);
    EXPECT_TRUE(c.clicked(window));
  }
}

TEST(Keys, ReturnOrEscDuringARunStopsTheEntryAndStartHasTheFocusAfterwards) {
  for (const WORD key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key == VK_RETURN ? "Return" : "Esc");
    Win32Tree tree;
    for (int i = 0; i < 5; ++i) tree.File("a\\sub" + std::to_string(i) + "\\f.txt");
    tree.File("b\\g.txt");
    Window window;
    window.PumpEveryRequest();
    window.Add(tree.Path("a"));
    window.Add(tree.Path("b"));
    Show(window);
    SetFocus(window.Control("Command1"));
    QueueKey(VK_RETURN);
    // Typed right after: handled at the run's first yield, where STOP has the focus.
    QueueKey(key, window.Control("Command2"));
    ProcessAsTheProgram(window.form);

    EXPECT_EQ(window.messages.Texts(), (std::vector<std::string>{kInterrupted, kDone}));
    EXPECT_TRUE(window.Shown("Frame3"));
    EXPECT_EQ(FocusName(window), "Command1");
  }
}

TEST(Keys, EscWhileIdleLeavesTheWindowAsItIs) {
  Window window;
  window.Add("C:\\a");
  Show(window);
  QueueKey(VK_ESCAPE);
  ProcessAsTheProgram(window.form);
  EXPECT_NE(window.form.Handle(), nullptr);
  EXPECT_EQ(window.form.Entries(), std::vector<std::string>{"C:\\a\\"});
  EXPECT_TRUE(window.messages.seen.empty());
}

}  // namespace
}  // namespace ledgerly
