# Installs Debian packages that are missing; safe to run again. Sourced by the set-up scripts.

# What building and running Ledgerly needs.
LEDGERLY_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libmount-dev libblkid-dev)
# What the window needs to build and to show its texts: Qt 6 Widgets, and a Japanese font for
# the messages and the bold phase label.
LEDGERLY_WINDOW_PACKAGES=(qt6-base-dev fonts-ipafont-gothic)
# What packing the Debian package needs: dpkg-shlibdeps (dpkg-dev) works out the library
# dependencies, and CPack's dependency scan calls file.
LEDGERLY_PACKAGE_PACKAGES=(dpkg-dev file)
# What the tests need on top.
# Real file systems for the volume tests (mkfs.ext4, mkfs.btrfs, mount, losetup), time zones,
# and for packing and checking the Debian package: dpkg-shlibdeps, the desktop entry and
# AppStream validators, man for the manual pages, file for the icon sizes, lintian for what
# Debian asks of a package. setpriv (util-linux)
# drops to an unprivileged user for the permission tests; python3's csv module reads the CSV
# listing back; libfuse3 (and fuse3's mount helper) serves a file system whose folders fail to
# read.
LEDGERLY_TEST_PACKAGES=(libgtest-dev e2fsprogs btrfs-progs util-linux mount tzdata
  dpkg-dev desktop-file-utils appstream man-db file lintian python3 libfuse3-dev fuse3)
# The Windows programs, cross-built and tested under Wine: mingw-w64's GCC with POSIX threads,
# its Windows headers and libraries, Wine (64-bit), and GoogleTest's source, which is built for
# Windows into the build tree; NSIS for the installer, and wixl (from msitools) for the MSI.
LEDGERLY_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 googletest
  nsis wixl)
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes.
LEDGERLY_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# What driving the real window needs: an X server without a screen, a tool that clicks and
# types, a clipboard reader, a clipboard manager (xclipboard), and the X library a test tool
# sends a window manager's close with and its XDND drag source is written on; VL's Japanese
# font, the smallest of the package's alternatives, to check the window's face with it too.
LEDGERLY_DESKTOP_TEST_PACKAGES=(xvfb xauth xdotool xclip x11-apps libxcb1-dev fonts-vlgothic)

ledgerly_install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}
