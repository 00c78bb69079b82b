# Sourced by the scripts: installs the Debian packages that building, testing and running
# need, but only when one of them is missing (apt-get is slow even when there is nothing to do).

VANTRIXER_PACKAGES=(
  cmake ninja-build g++ pkg-config
  zlib1g-dev libdeflate-dev libpng-dev
  libgtest-dev libgmock-dev
  qt6-base-dev fonts-dejavu-core
  nlohmann-json3-dev
  clang libclang-rt-14-dev
  libbenchmark-dev time
  python3 xvfb openbox xdotool imagemagick x11-utils
  shared-mime-info desktop-file-utils
  bash zsh fish
)

# The Windows build (scripts/test --windows, scripts/package): the mingw-w64 cross compiler
# and zlib, GoogleTest's sources, wine to run the result, and for the window's test an X
# server, a window manager and xdotool; zip and unzip for the download and its check.
VANTRIXER_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  wine wine64
  xvfb openbox xdotool
  zip unzip
)

vantrixer_missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

# vantrixer_install [package...]: the project's packages plus any given.
vantrixer_install() {
  local missing
  missing=$(vantrixer_missing_packages "${VANTRIXER_PACKAGES[@]}" "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "error: missing packages and no sudo: $missing" >&2; return 1; }
    sudo=sudo
  fi
  echo "Installing: $(echo $missing)"
  $sudo apt-get update -q
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
}

vantrixer_jobs() {
  nproc 2>/dev/null || echo 2
}
