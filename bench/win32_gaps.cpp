// win32_gaps: the Win32 window's stretches without event processing during one run, for the
// benchmark (run under Wine on Linux).
//
//   win32_gaps N FOLDER [--stacks]
//     Makes the window in-process on the Win32 platform and clipboard, adds FOLDER through Add
//     Folder's browser, keeps the default options and presses Start N times, one run after the
//     other; each message is dismissed as soon as it is shown. From each press of Start until
//     its click returns, a thread posts a tick to the window's thread 1 ms after the last tick
//     was handled. Prints the same lines as window_run --gaps N:
//       run K
//       phase: time_ms longest_ms over_50ms
//     Exits 1 when a run did not end with its closing message.
//     With --stacks, a stretch that passes 35 ms has the window thread's stack looked at then
//     and every 15 ms after (at most 4 times): after each run, stderr gets for each look the
//     addresses on that stack that fall in a loaded module, innermost first, as
//     "module+offset" ("+0x..." of the program itself is the address addr2line takes), so that
//     what held the thread can be named.
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/gap_record.h"
#include "engine/texts.h"
#include "platform/win32/platform.h"
#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"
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

// Looks at the window thread's stack from another thread. The thread is only suspended for as
// long as its stack is copied: nothing that could take a lock it holds (the heap's, the
// loader's) runs meanwhile.
class StackLooks {
 public:
  // On the window's thread, once its modules are loaded.
  StackLooks() {
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
    thread_.reset(self);
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    stackBase_ = high;
    std::array<HMODULE, 256> modules{};
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules.data(),
                               static_cast<DWORD>(sizeof modules), &needed))
      return;
    for (DWORD i = 0; i < std::min<DWORD>(needed / sizeof(HMODULE), modules.size()); ++i) {
      MODULEINFO info{};
      char name[MAX_PATH] = "";
      if (!K32GetModuleInformation(GetCurrentProcess(), modules[i], &info, sizeof info)) continue;
      K32GetModuleBaseNameA(GetCurrentProcess(), modules[i], name, sizeof name);
      const auto base = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
      modules_.push_back({base, base + info.SizeOfImage, i == 0 ? std::string() : name});
    }
    looks_.reserve(kMostLooks);
  }

  // On another thread: one look, kept for Print.
  void Look(double stretchBeganMs, double intoMs) {
    if (!thread_ || looks_.size() >= kMostLooks) return;
    if (SuspendThread(thread_.get()) == static_cast<DWORD>(-1)) return;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    std::size_t copied = 0;
    if (GetThreadContext(thread_.get(), &context) && context.Rsp < stackBase_) {
      copied = std::min<std::uintptr_t>(stackBase_ - context.Rsp, sizeof copy_);
      std::memcpy(copy_, reinterpret_cast<const void*>(context.Rsp), copied);
    }
    ResumeThread(thread_.get());
    Seen& seen = looks_.emplace_back();
    seen.stretchBeganMs = stretchBeganMs;
    seen.intoMs = intoMs;
    Keep(seen, context.Rip);
    for (std::size_t at = 0; at + sizeof(std::uintptr_t) <= copied; at += sizeof(std::uintptr_t)) {
      std::uintptr_t value;
      std::memcpy(&value, copy_ + at, sizeof value);
      Keep(seen, value);
    }
  }

  // The looks since the last call, to stderr.
  void Print() {
    for (const Seen& seen : looks_) {
      std::fprintf(stderr, "stack %.1f ms into the stretch begun at %.1f ms:", seen.intoMs,
                   seen.stretchBeganMs);
      for (std::size_t i = 0; i < seen.count; ++i) {
        const Module& module = modules_[seen.module[i]];
        if (module.name.empty())
          std::fprintf(stderr, " +0x%llx", static_cast<unsigned long long>(seen.address[i]));
        else
          std::fprintf(stderr, " %s+0x%llx", module.name.c_str(),
                       static_cast<unsigned long long>(seen.address[i] - module.begin));
      }
      std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    looks_.clear();
  }

 private:
  static constexpr std::size_t kMostLooks = 256;
  static constexpr std::size_t kMostAddresses = 40;
  struct Module {
    std::uintptr_t begin, end;
    std::string name;  // empty: the program itself
  };
  struct Seen {
    double stretchBeganMs = 0, intoMs = 0;
    std::array<std::uintptr_t, kMostAddresses> address{};
    std::array<std::uint16_t, kMostAddresses> module{};
    std::size_t count = 0;
  };

  // A value that points into a module may be a return address: kept, innermost first.
  void Keep(Seen& seen, std::uintptr_t value) {
    if (seen.count >= kMostAddresses) return;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
      if (value < modules_[i].begin || value >= modules_[i].end) continue;
      seen.address[seen.count] = value;
      seen.module[seen.count++] = static_cast<std::uint16_t>(i);
      return;
    }
  }

  ledgerly::win32::UniqueHandle thread_;
  std::uintptr_t stackBase_ = 0;
  std::vector<Module> modules_;
  std::vector<Seen> looks_;
  unsigned char copy_[256 << 10];
};

// Posts a tick to the window's thread 1 ms after the last one was handled, for as long as it
// lives: so the time between two handled ticks is the stretch in which the thread processed no
// messages, and the queue never fills up with ticks.
class Ticker {
 public:
  Ticker(HWND sink, GapRecord& record, StackLooks* looks)
      : sink_(sink), record_(record), looks_(looks) {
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
    handledAt_ = Now();
    pending_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kFirstLook = std::chrono::milliseconds(35);
  static constexpr auto kLookEvery = std::chrono::milliseconds(15);
  static constexpr int kMostLooksPerStretch = 4;

  static Clock::rep Now() { return Clock::now().time_since_epoch().count(); }
  static double Milliseconds(Clock::rep ticks) {
    return std::chrono::duration<double, std::milli>(Clock::duration(ticks)).count();
  }

  void Post() {
    const Clock::rep began = Now();
    Clock::rep stretch = handledAt_;
    int looked = 0;
    while (!ending_) {
      if (!pending_.exchange(true)) PostMessageW(sink_, kTick, 0, 0);
      Sleep(1);
      if (looks_ == nullptr) continue;
      const Clock::rep handled = handledAt_;
      if (handled != stretch) {
        stretch = handled;
        looked = 0;
      }
      const Clock::duration into(Now() - stretch);
      if (looked < kMostLooksPerStretch && into >= kFirstLook + looked * kLookEvery) {
        looks_->Look(Milliseconds(stretch - began), Milliseconds(into.count()));
        ++looked;
      }
    }
  }

  HWND sink_;
  GapRecord& record_;
  StackLooks* looks_;
  std::atomic<Clock::rep> handledAt_ = Now();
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
  const bool stacks = argc == 4 && std::wstring(argv[3]) == L"--stacks";
  const int runs = argc == 3 || stacks ? _wtoi(argv[1]) : 0;
  if (runs <= 0) {
    std::fputs("usage: win32_gaps N FOLDER [--stacks]\n", stderr);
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
  std::unique_ptr<StackLooks> looks;
  if (stacks) looks = std::make_unique<StackLooks>();
  SetWindowSubclass(form.Control("Label2"), PhaseLabelProc, 0,
                    reinterpret_cast<DWORD_PTR>(&record));
  int status = 0;
  for (int run = 1; run <= runs && status == 0; ++run) {
    messages.last.clear();
    {
      Ticker ticker(sink, record, looks.get());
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
    if (looks) {
      std::fprintf(stderr, "run %d\n", run);
      looks->Print();
    }
  }
  RemoveWindowSubclass(form.Control("Label2"), PhaseLabelProc, 0);
  DestroyWindow(sink);
  return status;
}
