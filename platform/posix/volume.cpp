// Volume roots and labels: the mount that holds a path, and the label of its source device.
#include <blkid.h>
#include <fcntl.h>
#include <libmount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/posix/platform.h"

namespace ledgerly {

namespace {

struct MountEntry {
  int id = 0;  // the mount's ID, as statx gives it for the files on it
  std::string target;
  std::string source;  // a path, or empty when the source is none (tmpfs, a network share)
  dev_t device = 0;    // the device number of the file system
};

// Where a path lies: its mount where the kernel tells it (Linux 5.8 on), and its device.
struct Place {
  std::optional<int> mountId;
  dev_t device = 0;
};

std::string TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

struct TableDeleter {
  void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IteratorDeleter {
  void operator()(libmnt_iter* iterator) const { mnt_free_iter(iterator); }
};
struct ProbeDeleter {
  void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

// The mounts this process sees, in the order they were made; empty when the table cannot be
// read. Lines libmount cannot parse are left out.
std::vector<MountEntry> ReadMounts() {
  std::vector<MountEntry> mounts;
  const std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
  const std::unique_ptr<libmnt_iter, IteratorDeleter> iterator(mnt_new_iter(MNT_ITER_FORWARD));
  if (!table || !iterator) return mounts;
  mnt_table_parse_file(table.get(), "/proc/self/mountinfo");
  libmnt_fs* fileSystem = nullptr;
  while (mnt_table_next_fs(table.get(), iterator.get(), &fileSystem) == 0) {
    const std::string source = TextOrEmpty(mnt_fs_get_srcpath(fileSystem));
    mounts.push_back({mnt_fs_get_id(fileSystem), TextOrEmpty(mnt_fs_get_target(fileSystem)),
                      source.starts_with('/') ? source : "", mnt_fs_get_devno(fileSystem)});
  }
  return mounts;
}

// Where path lies, or its nearest ancestor still there.
std::optional<Place> PlaceOf(std::string_view path) {
  for (std::string current(posix::TrimTrailingSlashes(path)); !current.empty();
       current = posix::ParentPath(current)) {
    const posix::UniqueDescriptor descriptor = posix::OpenPath(current, O_PATH);
    struct statx status;
    if (descriptor.Valid() &&
        statx(descriptor.Get(), "", AT_EMPTY_PATH, STATX_MNT_ID, &status) == 0) {
      Place place;
      if (status.stx_mask & STATX_MNT_ID) place.mountId = static_cast<int>(status.stx_mnt_id);
      place.device = makedev(status.stx_dev_major, status.stx_dev_minor);
      return place;
    }
  }
  return std::nullopt;
}

// Whether folder is path or one of the folders above it, by their texts.
bool Contains(std::string_view folder, std::string_view path) {
  if (folder == "/") return path.starts_with('/');
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The mount that holds a place; path is the place's text, for choosing among mounts of the
// same device when the kernel does not tell the mount (bind mounts).
const MountEntry* MountOf(const std::vector<MountEntry>& mounts, const Place& place,
                          std::string_view path) {
  if (place.mountId) {
    for (const MountEntry& mount : mounts) {
      if (mount.id == *place.mountId) return &mount;
    }
    return nullptr;
  }
  // The mount whose folder holds the path wins, the deepest if more do; among equals the later,
  // which lies on top.
  const MountEntry* best = nullptr;
  std::size_t bestDepth = 0;
  for (const MountEntry& mount : mounts) {
    if (mount.device != place.device) continue;
    const std::size_t depth = Contains(mount.target, path) ? mount.target.size() + 1 : 0;
    if (best == nullptr || depth >= bestDepth) {
      best = &mount;
      bestDepth = depth;
    }
  }
  return best;
}

// Link names escape bytes as \xNN ("MY\x20DATA").
std::string DecodeLinkName(std::string_view name) {
  const auto hex = [](char digit) -> int {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
  };
  std::string text;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (name[at] == '\\' && at + 3 < name.size() && name[at + 1] == 'x' && hex(name[at + 2]) >= 0 &&
        hex(name[at + 3]) >= 0) {
      text += static_cast<char>(hex(name[at + 2]) * 16 + hex(name[at + 3]));
      at += 3;
    } else {
      text += name[at];
    }
  }
  return text;
}

std::string LabelFromLinks(const std::string& linkFolder, dev_t device) {
  const posix::DirectoryStream links(opendir(linkFolder.c_str()));
  if (!links) return {};
  while (const dirent* entry = readdir(links.get())) {
    if (entry->d_name[0] == '.') continue;
    struct stat status;
    if (fstatat(dirfd(links.get()), entry->d_name, &status, 0) == 0 && S_ISBLK(status.st_mode) &&
        status.st_rdev == device) {
      return DecodeLinkName(entry->d_name);
    }
  }
  return {};
}

// Reads the label from the device's own superblock; needs read access to the device.
std::string ProbeLabel(const std::string& devicePath) {
  const std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(
      blkid_new_probe_from_filename(devicePath.c_str()));
  if (!probe) return {};
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL);
  const char* data = nullptr;
  std::size_t size = 0;
  if (blkid_do_safeprobe(probe.get()) != 0 ||
      blkid_probe_lookup_value(probe.get(), "LABEL", &data, &size) != 0 || data == nullptr) {
    return {};
  }
  return std::string(data, strnlen(data, size));
}

}  // namespace

std::string PosixPlatform::VolumeRoot(std::string_view path) {
  const std::optional<Place> place = PlaceOf(path);
  if (!place) return {};
  const std::vector<MountEntry> mounts = ReadMounts();
  const MountEntry* mount = MountOf(mounts, *place, path);
  return mount != nullptr ? mount->target : std::string();
}

std::string PosixPlatform::VolumeLabel(std::string_view root) {
  if (root.empty()) return {};
  const std::optional<Place> place = PlaceOf(root);
  if (!place) return {};
  const std::vector<MountEntry> mounts = ReadMounts();
  const MountEntry* mount = MountOf(mounts, *place, root);
  // The block device behind the mount: its source, or else the device its files carry (btrfs
  // gives its files device numbers of its own, so the source comes first).
  std::string devicePath;
  dev_t blockDevice = 0;
  struct stat status;
  if (mount != nullptr && !mount->source.empty() && stat(mount->source.c_str(), &status) == 0 &&
      S_ISBLK(status.st_mode)) {
    devicePath = mount->source;
    blockDevice = status.st_rdev;
  } else if (major(place->device) != 0) {
    const std::unique_ptr<char, FreeDeleter> name(blkid_devno_to_devname(place->device));
    if (!name) return {};
    devicePath = name.get();
    blockDevice = place->device;
  } else {
    return {};
  }
  std::string label = LabelFromLinks(labelLinks_, blockDevice);
  return label.empty() ? ProbeLabel(devicePath) : label;
}

}  // namespace ledgerly
