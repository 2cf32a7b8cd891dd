// win32_gaps: the Win32 window's stretches without event processing during one run, for the
// benchmark (run under Wine on Linux).
//
//   win32_gaps N FOLDER
//     Makes the window in-process on the Win32 platform and clipboard, adds FOLDER through Add
//     Folder's browser, keeps the default options and presses Start N times, one run after the
//     other; each message is dismissed as soon as it is shown. From each press of Start until
//     its click returns, a thread posts a tick to the window's thread 1 ms after the last tick
//     was handled. Prints the same lines as window_run --gaps N:
//       run K
//       phase: time_ms longest_ms over_50ms
//     Exits 1 when a run did not end with its closing message.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "bench/gap_record.h"
#include "engine/texts.h"
#include "platform/win32/platform.h"
#include "platform/win32/text.h"
#include "window/win32/clipboard.h"
#include "window/win32/form1.h"

namespace {

using ledgerly::bench::GapRecord;

constexpr UINT kTick = WM_APP + 1;
constexpr wchar_t kSinkClass[] = L"LedgerlyGapSink";

class AnsweringBrowser : public ledgerly::win32::FolderBrowser {
 public:
  explicit AnsweringBrowser(std::wstring folder) : folder_(std::move(folder)) {}
  std::optional<std::wstring> Browse(HWND, const std::wstring&) override { return folder_; }

 private:
  std::wstring folder_;
};

// Dismissed as soon as shown; the last message is kept.
class DismissedMessages : public ledgerly::win32::MessageShower {
 public:
  void Show(HWND, const std::wstring& text, const std::wstring&) override {
    last = ledgerly::win32::Utf8(text);
  }
  std::string last;
};

// Posts a tick to the window's thread 1 ms after the last one was handled, for as long as it
// lives: so the time between two handled ticks is the stretch in which the thread processed no
// messages, and the queue never fills up with ticks.
class Ticker {
 public:
  Ticker(HWND sink, GapRecord& record) : sink_(sink), record_(record) {
    thread_ = std::thread([this] { Post(); });
  }
  ~Ticker() {
    ending_ = true;
    thread_.join();
  }
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // On the window's thread, for each tick message.
  void Handled() {
    record_.Tick();
    pending_ = false;
  }

 private:
  void Post() {
    while (!ending_) {
      if (!pending_.exchange(true)) PostMessageW(sink_, kTick, 0, 0);
      Sleep(1);
    }
  }

  HWND sink_;
  GapRecord& record_;
  std::atomic<bool> pending_ = false;
  std::atomic<bool> ending_ = false;
  std::thread thread_;
};

LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTick) {
    if (auto* ticker = reinterpret_cast<Ticker*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      ticker->Handled();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A message-only window on this thread that takes the ticks.
HWND MakeSink() {
  WNDCLASSEXW sink{};
  sink.cbSize = sizeof sink;
  sink.lpfnWndProc = SinkProc;
  sink.hInstance = GetModuleHandleW(nullptr);
  sink.lpszClassName = kSinkClass;
  RegisterClassExW(&sink);
  return CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, sink.hInstance,
                         nullptr);
}

// Sees each caption the phase label is given.
LRESULT CALLBACK PhaseLabelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                UINT_PTR /*id*/, DWORD_PTR data) {
  if (message == WM_SETTEXT && lparam != 0) {
    reinterpret_cast<GapRecord*>(data)->Show(
        ledgerly::win32::Utf8(reinterpret_cast<const wchar_t*>(lparam)));
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

void Click(HWND button) {
  SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc == 3 ? _wtoi(argv[1]) : 0;
  if (runs <= 0) {
    std::fputs("usage: win32_gaps N FOLDER\n", stderr);
    return 2;
  }
  ledgerly::Win32Platform platform;
  ledgerly::Win32Clipboard clipboard;
  AnsweringBrowser browser(argv[2]);
  DismissedMessages messages;
  ledgerly::win32::Form1 form({platform, clipboard, browser, messages, false});
  const HWND sink = MakeSink();
  if (form.Handle() == nullptr || sink == nullptr) {
    std::fputs("win32_gaps: the windows were not made\n", stderr);
    return 1;
  }
  ShowWindow(form.Handle(), SW_SHOW);
  UpdateWindow(form.Handle());
  Click(form.Control("Command4"));

  GapRecord record;
  SetWindowSubclass(form.Control("Label2"), PhaseLabelProc, 0,
                    reinterpret_cast<DWORD_PTR>(&record));
  int status = 0;
  for (int run = 1; run <= runs && status == 0; ++run) {
    messages.last.clear();
    {
      Ticker ticker(sink, record);
      SetWindowLongPtrW(sink, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&ticker));
      record.Start();
      Click(form.Control("Command1"));
      record.Stop();
      SetWindowLongPtrW(sink, GWLP_USERDATA, 0);
    }
    if (!messages.last.starts_with(ledgerly::kMsgDone)) {
      std::fprintf(stderr, "win32_gaps: the run ended with \"%s\", not its closing message\n",
                   messages.last.c_str());
      status = 1;
    }
    std::printf("run %d\n", run);
    record.Print();
  }
  RemoveWindowSubclass(form.Control("Label2"), PhaseLabelProc, 0);
  DestroyWindow(sink);
  return status;
}
