#!/usr/bin/env bash
# Installs the Debian 12 packages rx42 needs to build, run and test. Idempotent: packages already
# present are left alone and apt is not touched at all when nothing is missing.
set -euo pipefail

packages=(
  # build
  g++ make cmake pkg-config
  qt6-base-dev qt6-webengine-dev libqt6webenginewidgets6 qt6-charts-dev libgl-dev libxcb1-dev
  libbenchmark-dev libsqlite3-dev
  # the notifications' bot token in the desktop's secret store
  qtkeychain-qt6-dev
  # run: fonts for the pages and the window, Qt's SQLite driver
  fonts-dejavu-core libqt6sql6-sqlite
  # the trade journal read by hand (README)
  sqlite3
  # test: virtual display with a window manager and a notification area (trayer), synthetic
  # input, certificates, fuzzing
  xvfb xauth openbox trayer x11-utils xdotool openssl clang libclang-rt-14-dev
  # test: the Windows file of the OS calls, compiled by a cross compiler
  g++-mingw-w64-x86-64
  # package: dpkg-shlibdeps, the menu entry's check, the installed program's test (pgrep), the
  # package's own checks
  dpkg-dev desktop-file-utils procps lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "== dependencies: all ${#packages[@]} packages already installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "== dependencies: missing ${missing[*]}; run this as root (or with sudo)" >&2
  exit 1
fi

echo "== dependencies: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
