#!/usr/bin/env bash
# Sets up a Debian 12 machine for Halvyn, builds it, and runs the program or
# the tests.
#
#   scripts/halvyn.sh run     install what is missing, build, start the program
#   scripts/halvyn.sh test    install what is missing, build, run every test
#   scripts/halvyn.sh build   install what is missing, build
#   scripts/halvyn.sh package install what is missing, build, make the Debian
#                             package build/halvyn_<version>_<arch>.deb and check it
#
# Packages come from Debian's archive through apt-get (with sudo when not run
# as root). The build goes to build/; warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev libfreetype-dev libfontconfig-dev fonts-liberation2
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  qt6-multimedia-dev libpoppler-qt6-dev
  libgl-dev libglu1-mesa-dev
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev chromium
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick sqlite3
  libsword-dev sword-text-kjv sword-text-web
)

# Making and checking the Debian package needs these as well.
PACKAGING=(dpkg-dev desktop-file-utils appstream)

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  if ((${#missing[@]})); then
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
  fi
}

build() {
  local werror=OFF
  [[ -n "${CI:-}" ]] && werror=ON
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVYN_WERROR="$werror"
  cmake --build build
}

# Tests that open windows or OpenGL contexts need an X display; without one
# the whole suite runs inside a private Xvfb server.
run_tests() {
  local jobs
  jobs=$(nproc)
  if [[ -n "${DISPLAY:-}" ]]; then
    (cd build && ctest --output-on-failure -j "$jobs")
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "cd build && ctest --output-on-failure -j $jobs"
  fi
}

command=${1:-}
case "$command" in
  run)
    install_missing "${PACKAGES[@]}"
    build
    exec ./build/halvyn
    ;;
  test)
    install_missing "${PACKAGES[@]}"
    build
    run_tests
    ;;
  build)
    install_missing "${PACKAGES[@]}"
    build
    ;;
  package)
    install_missing "${PACKAGES[@]}" "${PACKAGING[@]}"
    build
    bash scripts/check_install.sh build
    ;;
  *)
    echo "usage: $0 run|test|build|package" >&2
    exit 2
    ;;
esac
