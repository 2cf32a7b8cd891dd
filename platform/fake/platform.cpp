#include "platform/fake/platform.h"

#include <algorithm>
#include <limits>

#include "platform/civil_time.h"

namespace ledgerly {

class FakePlatform::Search : public DirectorySearch {
 public:
  Search(FakePlatform& owner, std::vector<FindData> entries, std::string failure)
      : owner_(owner), entries_(std::move(entries)), failure_(std::move(failure)) {
    ++owner_.openSearches_;
  }
  ~Search() override { --owner_.openSearches_; }
  const FindData& Current() const override { return entries_[index_]; }
  bool Next() override { return ++index_ < entries_.size(); }
  std::string Failure() const override { return index_ < entries_.size() ? "" : failure_; }

 private:
  FakePlatform& owner_;
  std::vector<FindData> entries_;
  std::string failure_;  // given once the entries are used up
  std::size_t index_ = 0;
};

FakePlatform::FakePlatform() = default;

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
  node.info.isFolder = isFolder;
  return node;
}

void FakePlatform::AddFolder(const std::string& path) { Ensure(path, true); }

void FakePlatform::AddFile(const std::string& path, std::uint64_t size, UtcTime created) {
  Node& node = Ensure(path, false);
  node.info.size = size;
  node.info.creationTime = node.info.lastWriteTime = node.info.lastAccessTime = created;
}

void FakePlatform::AddVanishingFile(const std::string& path) {
  Ensure(path, false).vanishing = true;
}

void FakePlatform::FailReading(const std::string& folder, std::size_t entries, std::string reason) {
  Node& node = Ensure(folder, true);
  node.readableEntries = entries;
  node.failure = std::move(reason);
}

void FakePlatform::SetVolumeLabel(const std::string& root, const std::string& label) {
  labels_[root] = label;
}

void FakePlatform::SetDriveSpace(const std::string& root, DiskSpace space) { space_[root] = space; }

SearchHandle FakePlatform::FindFirst(std::string_view folder, std::string& failure) {
  failure.clear();
  const auto found =
      folder.ends_with('\\') ? nodes_.find(folder.substr(0, folder.size() - 1)) : nodes_.end();
  if (found == nodes_.end() || !found->second.info.isFolder) {
    failure = "The system cannot find the path specified.";
    return nullptr;
  }
  std::vector<FindData> entries{{".", true}, {"..", true}};
  for (const std::string& name : found->second.children) {
    entries.push_back({name, nodes_.at(found->first + '\\' + name).info.isFolder});
  }
  const Node& node = found->second;
  if (!node.readableEntries) return std::make_unique<Search>(*this, std::move(entries), "");
  entries.resize(std::min(entries.size(), *node.readableEntries));
  if (entries.empty()) {
    failure = node.failure;
    return nullptr;
  }
  return std::make_unique<Search>(*this, std::move(entries), node.failure);
}

std::optional<FileInfo> FakePlatform::Lookup(std::string_view path) {
  const auto found = nodes_.find(path);
  if (found == nodes_.end() || found->second.vanishing) return std::nullopt;
  return found->second.info;
}

std::string FakePlatform::VolumeRoot(std::string_view path) {
  return std::string(path.substr(0, 2)) + '\\';
}

std::string FakePlatform::VolumeLabel(std::string_view root) {
  const auto found = labels_.find(root);
  return found == labels_.end() ? std::string() : found->second;
}

std::optional<DiskSpace> FakePlatform::DriveSpace(std::string_view path) {
  const auto found = space_.find(VolumeRoot(path));
  if (found == space_.end()) return std::nullopt;
  return found->second;
}

LocalTime FakePlatform::ToLocalTime(UtcTime utc) {
  // Held at the ends of the range rather than overflowing there: such instants lie billions of
  // years away, where only the absence of a crash matters.
  std::int64_t local = 0;
  if (__builtin_add_overflow(utc.seconds, utcOffset_, &local)) {
    local = utcOffset_ > 0 ? std::numeric_limits<std::int64_t>::max()
                           : std::numeric_limits<std::int64_t>::min();
  }
  return CivilFromSeconds(local);
}

}  // namespace ledgerly
