/*
 * Answers platform calls from a tree held in memory, its nodes keyed by full backslash path
 * without a trailing separator. Setup calls build the tree through Ensure and attach sizes, labels
 * or failures to it. ReadFolder then walks a node's list of child names and looks each child up by
 * its joined path, turning the attached failures into errors or entries without details.
 */
#include "platform/fake/platform.h"

#include <algorithm>
#include <limits>

#include "platform/civil_time.h"

namespace ledgerly {

FakePlatform::FakePlatform() = default;

// A worker pool does not wait for a thread still inside a call, so a reading may outlast its run
// and still use this object's nodes.
FakePlatform::~FakePlatform() { WaitUntilUnused(); }

// Creates missing parents first: "C:\a\b.txt" makes "C:", then "C:\a", then the file. An existing
// node is returned as it is, isFolder ignored, so its name enters the parent's list only once;
// that list keeps the order of creation.
FakePlatform::Node& FakePlatform::Ensure(const std::string& path, bool isFolder) {
  auto found = nodes_.find(path);
  if (found != nodes_.end()) return found->second;
  const std::size_t cut = path.rfind('\\');
  // A drive root such as "C:" has no parent.
  if (cut != std::string::npos) {
    Node& parent = Ensure(path.substr(0, cut), true);
    parent.children.push_back(path.substr(cut + 1));
  }
  Node& node = nodes_[path];
  node.isFolder = isFolder;
  return node;
}

void FakePlatform::AddFolder(const std::string& path) {
  WaitUntilUnused();
  Ensure(path, true);
}

void FakePlatform::AddFile(const std::string& path, std::uint64_t size, UtcTime created) {
  WaitUntilUnused();
  Node& node = Ensure(path, false);
  node.size = size;
  node.created = created;
}

void FakePlatform::AddVanishingFile(const std::string& path) {
  WaitUntilUnused();
  Ensure(path, false).vanishing = true;
}

void FakePlatform::AddUnreadableFile(const std::string& path, std::error_code error) {
  Ensure(path, false).lookupError = error;
}

void FakePlatform::FailReading(const std::string& folder, std::size_t entries,
                               std::error_code error) {
  WaitUntilUnused();
  Node& node = Ensure(folder, true);
  // The error comes with the entries before it: with three children and entries = 2, a reading
  // gives the first two and the error. A count beyond the children gives them all, still with the
  // error.
  node.readableEntries = entries;
  node.error = error;
}

void FakePlatform::SetVolumeLabel(const std::string& root, const std::string& label) {
  WaitUntilUnused();
  labels_[root] = label;
}

void FakePlatform::SetDriveSpace(const std::string& root, DiskSpace space) {
  WaitUntilUnused();
  space_[root] = space;
}

void FakePlatform::SetUtcOffset(int seconds) {
  WaitUntilUnused();
  utcOffset_ = seconds;
}

void FakePlatform::SetNow(NowTexts now) {
  WaitUntilUnused();
  now_ = std::move(now);
}

FolderReading FakePlatform::ReadFolder(std::string_view folder, bool lookUpFiles,
                                       const std::atomic<bool>& stop) {
  ++readsUnderWay_;
  struct Done {
    std::atomic<int>& count;
    ~Done() { --count; }
  } done{readsUnderWay_};

  FolderReading reading;
  // The folder must end in the separator, which is cut off to match the keys ("C:\" finds "C:"); a
  // path without it counts as not found.
  const auto found =
      folder.ends_with('\\') ? nodes_.find(folder.substr(0, folder.size() - 1)) : nodes_.end();
  if (found == nodes_.end() || !found->second.isFolder) {
    reading.error = std::make_error_code(std::errc::no_such_file_or_directory);
    // Tells a path that exists but is a file from one that does not exist; both carry the same
    // error.
    reading.noFolder = found != nodes_.end();
    return reading;
  }
  const Node& node = found->second;
  std::size_t readable = node.children.size();
  if (node.readableEntries) {
    readable = std::min(readable, *node.readableEntries);
    reading.error = node.error;
  }
  for (std::size_t i = 0; i < readable; ++i) {
    // Entries added before the stop stay in the reading, and the cancellation replaces an error
    // set above.
    if (stop.load(std::memory_order_relaxed)) {
      reading.error = std::make_error_code(std::errc::operation_canceled);
      return reading;
    }
    const std::string& name = node.children[i];
    const Node& child = nodes_.at(found->first + '\\' + name);
    FolderEntry& entry = reading.Add(name, child.isFolder);
    // A failed lookup still lists the entry and reports its error beside it; a vanishing file is
    // listed with lookedUp left unset and no error.
    if (lookUpFiles && child.lookupError) {
      reading.unreadEntries.push_back({name, child.lookupError});
    } else if (lookUpFiles && !child.isFolder && !child.vanishing) {
      entry.lookedUp = true;
      entry.size = child.size;
      entry.creationSeconds = child.created.seconds;
    }
  }
  return reading;
}

std::string FakePlatform::VolumeRoot(std::string_view path) {
  return std::string(path.substr(0, 2)) + '\\';
}

std::string FakePlatform::VolumeLabel(std::string_view root) {
  const auto found = labels_.find(root);
  return found == labels_.end() ? std::string() : found->second;
}

std::optional<DiskSpace> FakePlatform::DriveSpace(std::string_view path) {
  // Spaces are found by root with its separator, so they must be set under "C:\", not "C:".
  const auto found = space_.find(VolumeRoot(path));
  if (found == space_.end()) return std::nullopt;
  return found->second;
}

LocalTime FakePlatform::ToLocalTime(UtcTime utc) {
  // Held at the ends of the range rather than overflowing there: such instants lie billions of
  // years away, where only the absence of a crash matters.
  std::int64_t local = 0;
  if (__builtin_add_overflow(utc.seconds, utcOffset_, &local)) {
    // The offset's sign tells which end was passed: only a positive one can overflow upward.
    local = utcOffset_ > 0 ? std::numeric_limits<std::int64_t>::max()
                           : std::numeric_limits<std::int64_t>::min();
  }
  return CivilFromSeconds(local);
}

}  // namespace ledgerly
