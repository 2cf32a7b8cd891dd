// A call of the run that a disk holds (an entry's start, its volume label, its drive's space):
// a close ends the run at once, and a stop a short while later, the entry going on with an
// empty label and no space; the next entry's calls are answered at once meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/listing.h"
#include "platform/fake/platform.h"
#include "tests/support/fake_host.h"
#include "tests/support/read_gate.h"

namespace ledgerly {
namespace {

using testing::FakeClipboard;
using testing::FakeHost;
using testing::ReadGate;

enum class Call { EntryStart, VolumeLabel, DriveSpace };

// The fake tree, whose one call of the kind given, for drive C: only, waits at the gate.
class HeldCallPlatform : public FakePlatform {
 public:
  HeldCallPlatform(Call held, ReadGate& gate) : held_(held), gate_(gate) {
    AddFile("C:\\x\\a.txt");
    AddFile("D:\\y\\b.txt");
    SetVolumeLabel("C:\\", "DATA");
    SetVolumeLabel("D:\\", "OTHER");
    SetDriveSpace("C:\\", {1'000'000'000, 2'000'000'000});
    SetDriveSpace("D:\\", {3'000'000'000, 4'000'000'000});
  }
  ~HeldCallPlatform() override { WaitUntilUnused(); }

  void BeginEntry(std::string_view startFolder) override {
    HoldIf(Call::EntryStart, startFolder);
    FakePlatform::BeginEntry(startFolder);
  }
  std::string VolumeLabel(std::string_view root) override {
    HoldIf(Call::VolumeLabel, root);
    return FakePlatform::VolumeLabel(root);
  }
  std::optional<DiskSpace> DriveSpace(std::string_view path) override {
    HoldIf(Call::DriveSpace, path);
    return FakePlatform::DriveSpace(path);
  }

 private:
  void HoldIf(Call call, std::string_view path) {
    if (call == held_ && path.starts_with("C:")) gate_.Pass();
  }

  const Call held_;
  ReadGate& gate_;
};

const struct {
  const char* name;
  Call held;
} kHeldCalls[] = {
    {"entry start", Call::EntryStart},
    {"volume label", Call::VolumeLabel},
    {"drive space", Call::DriveSpace},
};

// A host that notes, at each message, how many calls were held then.
class GateHost : public FakeHost {
 public:
  explicit GateHost(ReadGate& gate) : gate_(gate) {}
  std::vector<int> heldAtMessage;
  void MessageDisp(std::string_view text) override {
    heldAtMessage.push_back(gate_.Waiting());
    FakeHost::MessageDisp(text);
  }

 private:
  ReadGate& gate_;
};

// Waits of the run's thread (each some milliseconds) after which a test gives up on it: far
// more than the short while a stopped entry waits for a call.
constexpr long kWaitsGivenUp = 6000;

// The block of the listing that begins at the entry's header.
std::string BlockOf(const std::string& text, std::size_t block) {
  std::size_t at = 0;
  for (std::size_t i = 0; i <= block; ++i) {
    at = text.find("\r\nDate and Time : ", i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  const std::size_t end = text.find("\r\nDate and Time : ", at + 1);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(HeldCalls, AStopGoesOnWithoutTheHeldCallAndTheNextEntryIsAnsweredAtOnce) {
  for (const auto& c : kHeldCalls) {
    SCOPED_TRACE(c.name);
    ReadGate gate;
    HeldCallPlatform fs(c.held, gate);
    const testing::ReleaseAtEnd release(gate);
    FakeClipboard clipboard;
    GateHost host(gate);
    Listing listing(fs, clipboard, host, ListingOptions{});
    long waitsAfterStop = 0;
    bool stopped = false;
    host.onWait = [&](long) {
      // One stop, in the first entry: the call stays held through the next entry, whose own
      // waits (a reader slow to be scheduled) must not stop it too.
      if (gate.Waiting() == 1 && !stopped) {
        stopped = true;
        listing.RequestStop();
      }
      if (host.messages.empty() && gate.Waiting() > 0 && ++waitsAfterStop == kWaitsGivenUp)
        gate.Release();
    };
    EXPECT_TRUE(listing.RunListing({"C:\\x\\", "D:\\y\\"}));
    EXPECT_EQ(host.messages.size(), 2u);
    if (!host.messages.empty()) {
      EXPECT_EQ(host.messages.front(), kMsgInterrupted);
    }
    // The stop was told, and the next entry listed whole, while the call was still held.
    EXPECT_EQ(host.heldAtMessage, (std::vector<int>{1, 1}));
    const std::string first = BlockOf(clipboard.text, 0);
    const std::string second = BlockOf(clipboard.text, 1);
    const std::string label = c.held == Call::DriveSpace ? "DATA" : "";
    EXPECT_NE(first.find("\r\nVolume Name : " + label + "\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\r\nFree Disk Space : \r\nDisk Space : \r\n"), std::string::npos)
        << first;
    EXPECT_EQ(first.find("a.txt"), std::string::npos) << first;
    EXPECT_NE(second.find("\r\nVolume Name : OTHER\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("\r\nFree Disk Space : 2.79 GB\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("b.txt"), std::string::npos) << second;
  }
}

TEST(HeldCalls, ACloseEndsTheRunAtOnceWhileTheCallIsHeld) {
  for (const auto& c : kHeldCalls) {
    SCOPED_TRACE(c.name);
    ReadGate gate;
    HeldCallPlatform fs(c.held, gate);
    const testing::ReleaseAtEnd release(gate);
    FakeClipboard clipboard;
    FakeHost host;
    Listing listing(fs, clipboard, host, ListingOptions{});
    long waitsAfterClose = 0;
    host.onWait = [&](long) {
      if (!listing.Abandoned()) {
        if (gate.Waiting() == 1) listing.Abandon();
      } else if (++waitsAfterClose == kWaitsGivenUp) {
        gate.Release();
      }
    };
    EXPECT_FALSE(listing.RunListing({"C:\\x\\", "D:\\y\\"}));
    EXPECT_EQ(gate.Waiting(), 1) << "the run ended only once the call returned";
    EXPECT_EQ(clipboard.puts, 0);
    EXPECT_TRUE(host.messages.empty());
  }
}

}  // namespace
}  // namespace ledgerly
