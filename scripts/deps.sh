# Installs Debian packages that are missing; safe to run again. Sourced by the set-up scripts.

# What building and running Ledgerly needs.
LEDGERLY_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libmount-dev libblkid-dev)
# What the tests need on top.
# Packing and checking the Debian package: dpkg-shlibdeps, the desktop entry and AppStream
# validators, man for the manual page, file for the icon sizes.
LEDGERLY_TEST_PACKAGES=(libgtest-dev e2fsprogs util-linux
  dpkg-dev desktop-file-utils appstream man-db file)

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
