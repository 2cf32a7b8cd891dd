// What the run needs from the window.
#pragma once

#include <string_view>

namespace ledgerly {

class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual void ShowPhase(std::string_view text) = 0;
  virtual void DispListFile(std::string_view strTempText) = 0;
  virtual void MessageDisp(std::string_view Msg) = 0;
  virtual void PumpEvents() = 0;
  // The run waits for the file system and has nothing else to do: a host that takes in
  // events only every so many requests should take them in now if their time has come.
  virtual void PumpWhileWaiting() { PumpEvents(); }
  // Whether the host has events to take in at all. One without (a command line) lets the run
  // sleep until what it waits for has come, and needs none of the run's yields: the run then
  // orders and appends without them.
  virtual bool TakesEvents() const { return true; }
};

}  // namespace ledgerly
