// How a window's Start, STOP and close box drive a run, the same in every window: the run lives
// on the stack of Start's handler, STOP asks it to end the entry in progress, and a close while
// it runs abandons it, the window closing once the run has returned.
#pragma once

#include <string>
#include <vector>

#include "engine/listing.h"
#include "platform/platform.h"

namespace ledgerly {

class RunWiring {
 public:
  bool Running() const { return run_ != nullptr; }
  // The close box was used during a run: the window is to close once Run has returned, and no
  // message is shown meanwhile.
  bool CloseRequested() const { return closeRequested_; }

  // Lists the entries and returns when the run has ended. A failure that escapes the run (out
  // of memory on a huge tree) leaves nothing behind and is told through the host's message.
  // Does nothing while a run is in progress.
  void Run(Platform& platform, Clipboard& clipboard, RunHost& host, const ListingOptions& options,
           const std::vector<std::string>& entries);
  // STOP: ends the entry in progress.
  void Stop();
  // The close box: true when the window may close at once; during a run, false, and the run is
  // abandoned.
  bool Close();

 private:
  Listing* run_ = nullptr;
  bool closeRequested_ = false;
};

}  // namespace ledgerly
