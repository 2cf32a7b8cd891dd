#include "window/win32/form1.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>
#include <exception>

#include "engine/listing_text.h"
#include "platform/win32/text.h"
#include "window/win32/accessible_name.h"
#include "window/win32/compact_path.h"

namespace ledgerly::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"LedgerlyForm1";
constexpr wchar_t kPanelClass[] = L"LedgerlyPanel";
// The icon's resource number in the program's resources.
constexpr int kIconResource = 1;
// Control identifiers are the table's indexes from here on.
constexpr int kFirstControlId = 100;

// The layout was drawn for this proportional Japanese face; where it is missing the system's
// own message font stands in for it.
constexpr wchar_t kGothic[] = L"ＭＳ Ｐゴシック";
constexpr int kFormHalfPoints = 18;   // 9 point
constexpr int kPhaseHalfPoints = 21;  // 10.5 point

std::size_t IndexOf(std::string_view name) {
  const auto table = ControlTable();
  return static_cast<std::size_t>(&ControlNamed(name) - table.data());
}

bool FaceInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy_s(wanted.lfFaceName, face, _TRUNCATE);
  const WindowDeviceContext screen(nullptr);
  bool found = false;
  EnumFontFamiliesExW(
      screen.get(), &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM foundFlag) -> int {
        *reinterpret_cast<bool*>(foundFlag) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

UniqueFont MakeFont(int halfPoints, bool bold, BYTE charset, int dpi) {
  LOGFONTW font{};
  if (FaceInstalled(kGothic)) {
    wcsncpy_s(font.lfFaceName, kGothic, _TRUNCATE);
  } else {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                   static_cast<UINT>(dpi)))
      font = metrics.lfMessageFont;
    charset = DEFAULT_CHARSET;
  }
  font.lfHeight = -MulDiv(halfPoints, dpi, 144);
  font.lfWidth = 0;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = charset;
  font.lfQuality = CLEARTYPE_QUALITY;
  return UniqueFont(CreateFontIndirectW(&font));
}

// The window's style: a fixed single border, a minimize box and no maximize box.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

struct ControlClass {
  const wchar_t* className;
  DWORD style;
};

ControlClass ClassFor(const ControlLayout& layout) {
  // Every control starts a group, so that the arrow keys move only between the option
  // buttons, whose group OptionTXT starts.
  const DWORD common = WS_CHILD | WS_GROUP;
  switch (layout.kind) {
    case ControlKind::Label:
      return {L"STATIC", common | SS_CENTER | SS_NOPREFIX};
    case ControlKind::Panel:
      return {kPanelClass, common | WS_CLIPCHILDREN};
    case ControlKind::PushButton:
      return {L"BUTTON", common | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE};
    case ControlKind::ListBox:
      return {WC_LISTVIEWW, common | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER |
                                LVS_SINGLESEL | LVS_NOSORTHEADER};
    case ControlKind::CheckBox:
      return {L"BUTTON", common | WS_TABSTOP | BS_AUTOCHECKBOX};
    case ControlKind::OptionButton: {
      const bool first = std::string_view(layout.name) == "OptionTXT";
      const DWORD startsGroup = first ? WS_GROUP | WS_TABSTOP : 0;
      return {L"BUTTON", static_cast<DWORD>(WS_CHILD | BS_AUTORADIOBUTTON) | startsGroup};
    }
    case ControlKind::Surface:
      return {L"STATIC", WS_CHILD};
  }
  return {L"STATIC", WS_CHILD};
}

// A panel only holds controls: what they tell their parent goes on to the window.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(panel), message, wparam, lparam);
    case WM_SETFOCUS:
      // A panel never keeps the focus: the window gives it to one of its controls.
      SetFocus(GetParent(panel));
      return 0;
    default:
      return DefWindowProcW(panel, message, wparam, lparam);
  }
}

void RegisterClasses(HINSTANCE instance, WNDPROC formProc) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = formProc;
  form.hInstance = instance;
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kFormClass;
  RegisterClassExW(&form);  // fails harmlessly when already registered

  WNDCLASSEXW panel = form;
  panel.lpfnWndProc = PanelProc;
  panel.lpszClassName = kPanelClass;
  RegisterClassExW(&panel);
}

std::wstring DisplayText(std::string_view utf8) {
  // The listing's own rule: control characters are shown as '?', so that no name breaks a row.
  std::string shown;
  AppendListingText(shown, utf8);
  return Wide(shown);
}

std::u16string FoldCase(std::string_view utf8) {
  const std::wstring wide = Wide(utf8);
  std::wstring folded(wide.size(), L'\0');
  const int length = wide.empty()
                         ? 0
                         : LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                                         static_cast<int>(wide.size()), folded.data(),
                                         static_cast<int>(folded.size()), nullptr, nullptr, 0);
  folded.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  if (folded.empty()) folded = wide;
  return std::u16string(folded.begin(), folded.end());
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

Form1::Form1(const WindowServices& services)
    : WindowHost(static_cast<WindowToolkit&>(*this)),
      services_(services),
      entries_(services.platform.Separator(), FoldCase) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterClasses(instance, WindowProc);
  CreateWindowExW(0, kFormClass, Wide(kWindowTitle).c_str(), kFormStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  dpi_ = static_cast<int>(GetDpiForWindow(window_));
  bigIcon_.reset(
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0)));
  smallIcon_.reset(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0)));
  if (bigIcon_)
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
  if (smallIcon_)
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
  CreateFonts();
  CreateControls();
  LayOut();
  Form_Load();
}

Form1::~Form1() {
  if (window_ != nullptr) {
    services_.endLoopOnClose = false;
    DestroyWindow(window_);
  }
}

HWND Form1::Control(std::string_view name) const {
  return window_ == nullptr ? nullptr : controls_[IndexOf(name)];
}

LRESULT CALLBACK Form1::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  // Nothing may unwind through the system's frames: what a handler could not do is dropped.
  try {
    return form->OnMessage(message, wparam, lparam);
  } catch (...) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK Form1::ListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                 UINT_PTR /*id*/, DWORD_PTR data) {
  if (message == WM_DROPFILES) {
    try {
      reinterpret_cast<Form1*>(data)->OnDropFiles(reinterpret_cast<HDROP>(wparam));
    } catch (...) {
      // The drop is lost, the list as it was.
    }
    return 0;
  }
  if (message == WM_MOUSEMOVE)
    reinterpret_cast<Form1*>(data)->OnListMouseMove({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
  return DefSubclassProc(window, message, wparam, lparam);
}

LRESULT Form1::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == IDCANCEL)
        OnCancel();
      else if (HIWORD(wparam) == BN_CLICKED)
        OnCommand(LOWORD(wparam));
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lparam), lparam);
    case WM_ACTIVATE:
      // Not DefWindowProc's way, which gives the focus to the window itself.
      if (LOWORD(wparam) == WA_INACTIVE)
        RememberFocus();
      else if (HIWORD(wparam) == 0)  // not minimized
        RestoreFocus();
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case DM_GETDEFID:
      return DefaultButton();
    case WM_CTLCOLORSTATIC: {
      const HDC context = reinterpret_cast<HDC>(wparam);
      SetBkMode(context, TRANSPARENT);
      SetTextColor(context, GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_NCDESTROY: {
      const bool endLoop = services_.endLoopOnClose;
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      controls_.fill(nullptr);
      if (endLoop) PostQuitMessage(0);
      return 0;
    }
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void Form1::OnCommand(int id) {
  const auto index = static_cast<std::size_t>(id - kFirstControlId);
  if (index >= controls_.size()) return;
  const std::string_view name = ControlTable()[index].name;
  if (name == "Command1") Command1_Click();
  if (name == "Command2") Command2_Click();
  if (name == "Command3") Command3_Click();
  if (name == "Command4") Command4_Click();
  if (name == "Command5") Command5_Click();
}

// Esc, as IsDialogMessage hands it on: during a run it stops the entry in progress, as STOP
// does; while idle there is nothing to cancel.
void Form1::OnCancel() {
  if (Running()) StopRun();
}

LRESULT Form1::OnNotify(const NMHDR& notice, LPARAM lparam) {
  if (notice.hwndFrom == toolTips_ && notice.code == TTN_GETDISPINFOW &&
      reinterpret_cast<HWND>(notice.idFrom) == Control("List1")) {
    // The whole path of the row under the mouse; nothing (no tooltip) off the rows.
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(Control("List1"), &at);
    const int row = ListRowAt(at);
    tipRow_ = row;
    tipText_ = row < 0 ? std::wstring() : DisplayText(entries_.Entries()[row]);
    reinterpret_cast<NMTTDISPINFOW*>(lparam)->lpszText = tipText_.data();
  }
  return 0;
}

// The tooltip tells of one row: when the mouse moves on to another, it goes, to come back
// with that row's path.
void Form1::OnListMouseMove(POINT at) {
  if (toolTips_ != nullptr && ListRowAt(at) != tipRow_) SendMessageW(toolTips_, TTM_POP, 0, 0);
}

int Form1::ListRowAt(POINT at) const {
  LVHITTESTINFO hit{};
  hit.pt = at;
  const int row = ListView_HitTest(Control("List1"), &hit);
  return row >= 0 && static_cast<std::size_t>(row) < entries_.Entries().size() ? row : -1;
}

void Form1::RememberFocus() {
  const HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window_, focus)) focus_ = focus;
}

void Form1::RestoreFocus() {
  if (window_ == nullptr || !IsWindowVisible(window_)) return;
  const HWND target = CanTakeFocus(focus_) ? focus_ : FirstInTabOrder();
  if (target != nullptr) SetFocus(target);
}

// A control of the window that is shown, or will be once the window is, and enabled.
bool Form1::CanTakeFocus(HWND control) const {
  if (control == nullptr || !IsWindowEnabled(control)) return false;
  for (HWND shown = control; shown != window_; shown = GetParent(shown)) {
    if (shown == nullptr || (GetWindowLongPtrW(shown, GWL_STYLE) & WS_VISIBLE) == 0) return false;
  }
  return true;
}

HWND Form1::FirstInTabOrder() const {
  const auto table = ControlTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (TakesFocus(table[i].kind) && CanTakeFocus(controls_[i])) return controls_[i];
  }
  return nullptr;
}

LRESULT Form1::DefaultButton() const {
  const HWND focus = GetFocus();
  const auto table = ControlTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (controls_[i] == focus && table[i].kind == ControlKind::PushButton)
      return MAKELRESULT(kFirstControlId + i, DC_HASDEFID);
  }
  return 0;
}

// During a run the close ends it, the window hidden at once, and the window goes once the run
// has returned.
void Form1::OnClose() {
  if (CloseBox()) DestroyWindow(window_);
}

void Form1::OnDpiChanged(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  CreateFonts();
  LayOut();
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form1::OnDropFiles(HDROP rawDrop) {
  const UniqueDrop drop(rawDrop);
  if (Running()) return;
  const UINT count = DragQueryFileW(drop.get(), 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(DragQueryFileW(drop.get(), i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop.get(), i, path.data(), static_cast<UINT>(path.size())));
    const DWORD attributes = GetFileAttributesW(SystemPath(Utf8(path)).c_str());
    // Only folders are listed; a dropped file is no start folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      AddListEntry(path);
  }
}

void Form1::CreateFonts() {
  formFont_ = MakeFont(kFormHalfPoints, false, DEFAULT_CHARSET, dpi_);
  phaseFont_ = MakeFont(kPhaseHalfPoints, true, SHIFTJIS_CHARSET, dpi_);
}

void Form1::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto table = ControlTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ControlLayout& layout = table[i];
    const ControlClass kind = ClassFor(layout);
    const HWND parent = layout.parent == ControlParent::Form     ? window_
                        : layout.parent == ControlParent::Frame2 ? Control("Frame2")
                                                                 : Control("Frame3");
    const std::wstring caption = Wide(layout.caption == nullptr ? kNotice : layout.caption);
    const DWORD extendedStyle = layout.kind == ControlKind::Panel ? WS_EX_CONTROLPARENT : 0;
    controls_[i] = CreateWindowExW(
        extendedStyle, kind.className, caption.c_str(),
        kind.style | (layout.hidden ? 0 : WS_VISIBLE), 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)), instance, nullptr);
    if (layout.kind == ControlKind::CheckBox || layout.kind == ControlKind::OptionButton)
      SendMessageW(controls_[i], BM_SETCHECK, layout.checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  const HWND list = Control("List1");
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  const COLORREF grey = RGB(kListGrey, kListGrey, kListGrey);
  ListView_SetBkColor(list, grey);
  ListView_SetTextBkColor(list, grey);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  ListView_InsertColumn(list, 0, &column);
  DragAcceptFiles(list, TRUE);
  SetWindowSubclass(list, ListProc, 0, reinterpret_cast<DWORD_PTR>(this));
  for (const ControlHelp& help : ControlHelpTable())
    if (help.accessibleName != nullptr) GiveAccessibleName(Control(help.name), help);
  CreateToolTips();
}

// One tooltip control for the window: a fixed text over each option, and over the list the
// whole path of the row under the mouse, asked for when it shows.
void Form1::CreateToolTips() {
  toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (toolTips_ == nullptr) return;
  for (const ControlHelp& help : ControlHelpTable())
    if (help.toolTip != nullptr) AddToolTip(Control(help.name), Wide(help.toolTip).c_str());
  AddToolTip(Control("List1"), LPSTR_TEXTCALLBACKW);
}

void Form1::AddToolTip(HWND control, const wchar_t* text) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  // The control copies a text; the callback marker it keeps as it is.
  tool.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Form1::LayOut() {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const HFONT font =
        ControlTable()[i].name == std::string_view("Label2") ? phaseFont_.get() : formFont_.get();
    SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    PlaceControl(i);
  }
  SendMessageW(toolTips_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_.get()), FALSE);
  const HWND list = Control("List1");
  RECT inside{};
  GetClientRect(list, &inside);
  ListView_SetColumnWidth(list, 0, inside.right - GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_));
  ShowListRows();
  FitWindow();
  CenterOnScreen();
  InvalidateRect(window_, nullptr, TRUE);
}

void Form1::PlaceControl(std::size_t index) {
  const ControlLayout& layout = ControlTable()[index];
  SetWindowPos(controls_[index], nullptr, TwipsToPixels(layout.left, dpi_),
               TwipsToPixels(layout.top, dpi_), TwipsToPixels(layout.width, dpi_),
               TwipsToPixels(layout.height, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
  if (layout.sizedToText) SizeToCaption(index);
}

// A label sized to its text keeps its place and takes its caption's width and height.
void Form1::SizeToCaption(std::size_t index) {
  const HWND label = controls_[index];
  const std::wstring caption = WindowText(label);
  const WindowDeviceContext context(label);
  const SelectedFont font(context.get(),
                          reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(context.get(), caption.c_str(), static_cast<int>(caption.size()), &size);
  SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The outer size is the design's: the client area's width and an outer height that leaves only
// the panel area and the notice line visible, never less than the notice needs.
void Form1::FitWindow() {
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, 0, static_cast<UINT>(dpi_));
  const int frameHeight = frame.bottom - frame.top;
  RECT notice{};
  GetWindowRect(Control("Label3"), &notice);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&notice), 2);
  const int clientHeight = std::max(TwipsToPixels(kOuterHeightTwips, dpi_) - frameHeight,
                                    static_cast<int>(notice.bottom));
  const int width = TwipsToPixels(kClientWidthTwips, dpi_) + frame.right - frame.left;
  SetWindowPos(window_, nullptr, 0, 0, width, clientHeight + frameHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form1::CenterOnScreen() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
  RECT outer{};
  GetWindowRect(window_, &outer);
  const RECT& area = monitor.rcWork;
  const int left = area.left + (area.right - area.left - (outer.right - outer.left)) / 2;
  const int top = area.top + (area.bottom - area.top - (outer.bottom - outer.top)) / 2;
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The focus goes to the first control in tab order when the window is first activated.
void Form1::Form_Load() {
  ShowPanel("Frame3", "Frame2");
  focus_ = FirstInTabOrder();
}

void Form1::ShowPanel(std::string_view shown, std::string_view hidden) {
  ShowWindow(Control(shown), SW_SHOW);
  ShowWindow(Control(hidden), SW_HIDE);
}

bool Form1::Checked(std::string_view name) const {
  return SendMessageW(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

ListingOptions Form1::OptionsFromControls() const {
  return ledgerly::OptionsFromControls([this](std::string_view name) { return Checked(name); });
}

void Form1::Command1_Click() {
  if (Running()) return;
  const ListingOptions options = OptionsFromControls();
  ShowPanel("Frame2", "Frame3");
  SetFocus(Control("Command2"));
  if (!StartRun(services_.platform, services_.clipboard, options, entries_.Entries())) return;
  ShowPanel("Frame3", "Frame2");
  SetFocus(Control("Command1"));
}

void Form1::Command2_Click() { StopRun(); }

void Form1::Command3_Click() {
  if (!Running()) DestroyWindow(window_);
}

void Form1::Command4_Click() { GetPathName(); }

void Form1::Command5_Click() {
  if (Running()) return;
  const HWND list = Control("List1");
  for (int row = 0; row < ListView_GetItemCount(list);) {
    if (ListView_GetCheckState(list, row)) {
      ListView_DeleteItem(list, row);
      entries_.RemoveAt(static_cast<std::size_t>(row));
    } else {
      ++row;
    }
  }
}

void Form1::GetPathName() {
  if (Running()) return;
  // The focus comes back once the browser has closed, whether or not the system activates
  // the window again.
  RememberFocus();
  const std::optional<std::wstring> folder = services_.browser.Browse(window_, Wide(kBrowserTitle));
  RestoreFocus();
  // A cancelled browser adds nothing.
  if (folder && !folder->empty()) AddListEntry(*folder);
}

void Form1::AddListEntry(const std::wstring& folder) {
  std::string entry = FolderListEntry(Utf8(folder), services_.platform.Separator());
  const std::size_t row = entries_.Add(std::move(entry));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = static_cast<int>(row);
  item.pszText = const_cast<wchar_t*>(L"");
  ListView_InsertItem(Control("List1"), &item);
  ShowListRow(row);
}

// The list would cut a long path at its end, where entries under one parent differ: the row
// gets the path cut inside instead, as the progress label does, with room for the margins
// the list keeps around a row's text.
void Form1::ShowListRow(std::size_t row) {
  const HWND list = Control("List1");
  RECT label{};
  ListView_GetItemRect(list, static_cast<int>(row), &label, LVIR_LABEL);
  const int margins = 4 * GetSystemMetricsForDpi(SM_CXEDGE, dpi_);
  const WindowDeviceContext surface(list);
  const SelectedFont font(surface.get(),
                          reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  std::wstring shown = CompactPathKeepingEnd(DisplayText(entries_.Entries()[row]),
                                             label.right - label.left - margins,
                                             label.bottom - label.top, surface.get());
  ListView_SetItemText(list, static_cast<int>(row), 0, shown.data());
}

void Form1::ShowListRows() {
  for (std::size_t row = 0; row < entries_.Entries().size(); ++row) ShowListRow(row);
}

void Form1::SetPhaseCaption(std::string_view text) {
  const HWND label = Control("Label2");
  SetWindowTextW(label, Wide(text).c_str());
  TellDescriptionChanged(label);
  const std::size_t index = IndexOf("Label2");
  if (ControlTable()[index].sizedToText) SizeToCaption(index);
  RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void Form1::DrawFolder(const std::string& folder) {
  const HWND label = Control("Label1");
  const WindowDeviceContext surface(Control("Picture1"));
  const SelectedFont font(surface.get(),
                          reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT shown{};
  GetClientRect(label, &shown);
  const int width = static_cast<int>(std::nearbyint(shown.right * 0.9));
  SIZE bar{};
  GetTextExtentPoint32W(surface.get(), L"|", 1, &bar);
  SetWindowTextW(label, CompactPath(DisplayText(folder), width, bar.cy, surface.get()).c_str());
  TellDescriptionChanged(label);
  RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool Form1::RunPendingEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The program is ending: the run ends with it, and the loop outside hears of it too.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    DispatchToWindow(*this, message);
  }
  return true;
}

void Form1::ShowMessage(std::string_view text) {
  RememberFocus();
  services_.messages.Show(window_, Wide(text), Wide(kMessageTitle));
  RestoreFocus();
}

void Form1::DiscardQueuedInput() {
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
}

void Form1::HideWindow() { ShowWindow(window_, SW_HIDE); }

void Form1::CloseWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

// Tab, Enter and Esc go to the window as a dialog's go to it, every other message to its
// window procedure.
void DispatchToWindow(const Form1& form, MSG& message) {
  if (form.Handle() != nullptr && IsDialogMessageW(form.Handle(), &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int RunMessageLoop(const Form1& form) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchToWindow(form, message);
  return static_cast<int>(message.wParam);
}

}  // namespace ledgerly::win32
