// A RunHost that records what the run shows and can act at a chosen yield.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clipboard.h"
#include "engine/run_host.h"

namespace ledgerly::testing {

class FakeHost : public RunHost {
 public:
  std::vector<std::string> phases;
  std::vector<std::string> shown;  // DispListFile texts
  std::vector<std::string> messages;
  // The run's own yields, a fixed number for a given tree whatever the readers do.
  long pumps = 0;
  // Called on every pump with the pump's number (1 for the first).
  std::function<void(long)> onPump;
  // The pumps of a run waiting for a reader: how many depends on how fast the readers are, so
  // they are counted apart and never shift the numbers of the run's own yields.
  long waits = 0;
  std::function<void(long)> onWait;
  // Called on every DispListFile with its text.
  std::function<void(const std::string&)> onShow;
  // False: the host of a command line, which the run lets sleep while it waits.
  bool takesEvents = true;

  void ShowPhase(std::string_view text) override { phases.emplace_back(text); }
  void DispListFile(std::string_view text) override {
    shown.emplace_back(text);
    if (onShow) onShow(shown.back());
  }
  void MessageDisp(std::string_view text) override { messages.emplace_back(text); }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump(pumps);
  }
  void PumpWhileWaiting() override {
    ++waits;
    if (onWait) onWait(waits);
  }
  bool TakesEvents() const override { return takesEvents; }
};

// A clipboard that keeps what it was given.
class FakeClipboard : public Clipboard {
 public:
  std::string text;
  int clears = 0;
  int puts = 0;
  bool failPut = false;
  // Taking the text in pieces: those taken, in order (the last part goes to text), and from
  // which piece on they are refused.
  bool takesPieces = false;
  std::vector<std::string> pieces;
  std::size_t refusedFrom = SIZE_MAX;
  int refusals = 0;

  bool TakesPieces() const override { return takesPieces; }
  bool PutPiece(std::string_view piece) override {
    if (pieces.size() >= refusedFrom) {
      ++refusals;
      return false;
    }
    pieces.emplace_back(piece);
    return true;
  }

  void Clear() override {
    ++clears;
    text.clear();
  }
  bool PutText(std::string t) override {
    ++puts;
    if (failPut) return false;
    text = std::move(t);
    return true;
  }
};

}  // namespace ledgerly::testing
