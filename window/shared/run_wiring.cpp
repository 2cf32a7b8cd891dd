#include "window/shared/run_wiring.h"

#include <exception>

#include "engine/escaped.h"
#include "engine/reachable.h"

namespace ledgerly {

ListingOptions OptionsFromControls(const std::function<bool(std::string_view name)>& checked) {
  ListingOptions options;
  options.Path = checked("CheckPath");
  options.Date = checked("CheckDate");
  options.Size = checked("CheckSize");
  options.Byte = checked("CheckByte");
  options.Volume = checked("CheckVolume");
  options.FreeSpace = checked("CheckFree");
  options.layout = checked("OptionCSV") ? Layout::CSV : Layout::TXT;
  return options;
}

void RunWiring::Run(Platform& platform, Clipboard& clipboard, RunHost& host,
                    const ListingOptions& options, const std::vector<std::string>& entries) {
  if (Running()) return;
  std::exception_ptr failure;
  try {
    Listing listing(platform, clipboard, host, options);
    // The window's handlers reach the run for as long as it is on the stack.
    const ReachableWhile current(run_, listing);
    listing.RunListing(entries);
  } catch (...) {
    // Out of memory on a huge tree: the listing is gone, and so is the memory it held.
    failure = std::current_exception();
  }
  if (failure) host.MessageDisp(IsOutOfMemory(failure) ? kMsgOutOfMemory : kMsgClipboardFailed);
}

void RunWiring::Stop() {
  if (run_ != nullptr) run_->RequestStop();
}

bool RunWiring::Close() {
  if (run_ == nullptr) return true;
  closeRequested_ = true;
  run_->Abandon();
  return false;
}

}  // namespace ledgerly
