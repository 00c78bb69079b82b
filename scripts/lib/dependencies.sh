# Sourced by the scripts: installs the Debian packages that building, testing and running
# need, but only when one of them is missing (apt-get is slow even when there is nothing to do).

# What building and running the programs needs (scripts/run): the compiler and build tools,
# the libraries, Qt for the window and a font for it to draw with.
VANTRIXER_PACKAGES=(
  cmake ninja-build g++ pkg-config
  zlib1g-dev libdeflate-dev libpng-dev
  qt6-base-dev fonts-dejavu-core
  nlohmann-json3-dev
)

# What the tests need besides (scripts/test, scripts/bench, scripts/fuzz): GoogleTest and
# Google Benchmark, clang's sanitizer and fuzzer runtime, an X server with a window manager and
# xdotool for the window on screen, ImageMagick for the pictures, and the MIME and desktop
# databases the install is checked against.
VANTRIXER_TEST_PACKAGES=(
  libgtest-dev libgmock-dev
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

# scripts/package: dpkg-dev and file, with which CPack finds the library dependencies
# (dpkg-shlibdeps); lintian to judge the package; and, to check the file types with the
# package installed, xdg-utils with the MIME database reader its xdg-mime uses outside a desktop.
VANTRIXER_PACKAGING_PACKAGES=(
  dpkg-dev file lintian
  xdg-utils libfile-mimeinfo-perl
)

# The web page (scripts/web, scripts/test --web): Debian's emscripten, which compiles the library
# to WebAssembly offline; dpkg-dev, with which apt-get unpacks zlib's Debian source for it (the
# compiler's own ports would download); node for the tests' driver and the server; and chromium,
# headless, in which the page's tests run.
VANTRIXER_WEB_PACKAGES=(
  emscripten dpkg-dev nodejs chromium zip
)

vantrixer_missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

# vantrixer_install [package...]: what building and running need, plus any given.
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
  # Another apt on a shared machine holds the lock for a while: wait for it rather than fail.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -o DPkg::Lock::Timeout=600 -y -q --no-install-recommends $missing
}

# VANTRIXER_JOBS caps the parallel jobs on a shared machine.
vantrixer_jobs() {
  if [ -n "${VANTRIXER_JOBS:-}" ]; then echo "$VANTRIXER_JOBS"; return; fi
  nproc 2>/dev/null || echo 2
}
