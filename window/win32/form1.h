// The main window on Windows: the folder list and options while idle, the progress of a run
// while it goes on; the host through which the run shows its progress, the host shared by both
// windows over this window's Win32 primitives.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/listing.h"
#include "platform/platform.h"
#include "window/shared/folder_order.h"
#include "window/shared/layout_table.h"
#include "window/shared/window_host.h"
#include "window/win32/handles.h"
#include "window/win32/services.h"

namespace ledgerly::win32 {

// What the window uses and does not own; all of it must outlive the window.
struct WindowServices {
  Platform& platform;
  Clipboard& clipboard;
  FolderBrowser& browser;
  MessageShower& messages;
  // Whether closing the window ends the thread's message loop (the program), as it does for
  // the program and not for a test that makes many windows.
  bool endLoopOnClose = true;
};

class Form1 final : private WindowToolkit, public WindowHost {
 public:
  // Makes the window with every control, laid out for the screen it is on, centred and not yet
  // shown. Handle() is null when the system refused the window.
  explicit Form1(const WindowServices& services);
  ~Form1() override;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  HWND Handle() const { return window_; }
  // The control of that name in the layout table; null once the window is gone.
  HWND Control(std::string_view name) const;
  // The folder list's entries from first to last (UTF-8).
  const std::vector<std::string>& Entries() const { return entries_.Entries(); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR id, DWORD_PTR data);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnNotify(const NMHDR& notice, LPARAM lparam);
  void OnCommand(int id);
  void OnCancel();
  void OnListMouseMove(POINT at);
  void OnClose();
  void OnDpiChanged(int dpi, const RECT& suggested);
  void OnDropFiles(HDROP drop);

  void CreateControls();
  void CreateToolTips();
  void AddToolTip(HWND control, const wchar_t* text);
  void CreateFonts();
  void LayOut();
  void PlaceControl(std::size_t index);
  void SizeToCaption(std::size_t index);
  void FitWindow();
  void CenterOnScreen();
  void Form_Load();

  void Command1_Click();  // Start
  void Command2_Click();  // STOP
  void Command3_Click();  // Quit
  void Command4_Click();  // Add Folder
  void Command5_Click();  // Delete Selected
  void GetPathName();
  void AddListEntry(const std::wstring& folder);
  // A row of the list shows its entry's path cut to the row's width, its end kept.
  void ShowListRow(std::size_t row);
  void ShowListRows();
  // The list's row at a point of its client area, or -1.
  int ListRowAt(POINT at) const;

  // The focus as a dialog keeps it: remembered when the window goes inactive or opens a dialog,
  // given back to that control (or the first in tab order) when it comes back.
  void RememberFocus();
  void RestoreFocus();
  bool CanTakeFocus(HWND control) const;
  HWND FirstInTabOrder() const;
  // The push button Enter clicks: the focused one, as IsDialogMessage asks for it.
  LRESULT DefaultButton() const;
  ListingOptions OptionsFromControls() const;
  bool Checked(std::string_view name) const;
  void ShowPanel(std::string_view shown, std::string_view hidden);

  // WindowToolkit
  void SetPhaseCaption(std::string_view text) override;
  void DrawFolder(const std::string& folder) override;
  bool RunPendingEvents() override;
  void ShowMessage(std::string_view text) override;
  void DiscardQueuedInput() override;
  bool WindowGone() const override { return window_ == nullptr; }
  void HideWindow() override;
  void CloseWindow() override;

  WindowServices services_;
  HWND window_ = nullptr;
  std::array<HWND, kControlCount> controls_{};
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  UniqueFont formFont_;
  UniqueFont phaseFont_;
  UniqueIcon bigIcon_;
  UniqueIcon smallIcon_;
  FolderEntries entries_;
  HWND focus_ = nullptr;     // the control to give the focus back to
  HWND toolTips_ = nullptr;  // owned by the window, which destroys it
  int tipRow_ = -1;          // the list's row the tooltip tells of
  std::wstring tipText_;     // the text the tooltip shows for that row
};

// Hands a message of the thread to the window: the keys a dialog handles (Tab, Enter, Esc)
// as a dialog handles them, everything else to its window procedure.
void DispatchToWindow(const Form1& form, MSG& message);

// Runs the thread's messages until the window's close ends the loop; gives the exit code.
int RunMessageLoop(const Form1& form);

}  // namespace ledgerly::win32
