#!/usr/bin/env bash
# Builds the Debian package of rx42: rx42_<version>_amd64.deb (the version is the program's own,
# from CMakeLists.txt), by `cmake --build <build> --target package`. Needs dpkg-dev
# (dpkg-shlibdeps), see install-deps.sh.
# Builds in build-package/ (Release with debug info, no tests or benchmarks, stripped in the
# package); RX42_PACKAGE_BUILD_DIR names a configured build folder to use instead (scripts/test.sh
# gives its own, whose targets are all built by then).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${RX42_JOBS:-$(nproc)}"

if [ -n "${RX42_PACKAGE_BUILD_DIR:-}" ]; then
  build="$RX42_PACKAGE_BUILD_DIR"
else
  build="$root/build-package"
  echo "== configure: $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRX42_BUILD_TESTS=OFF -DRX42_BUILD_BENCH=OFF >/dev/null
fi
echo "== package (${jobs} jobs): $build"
cmake --build "$build" --target package -j "$jobs" >"$build/package.log" 2>&1 || { tail -40 "$build/package.log" >&2; exit 1; }
version="$(sed -n 's/^project(rx42 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
deb="$build/rx42_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "== package: $deb was not made" >&2; exit 1; }
echo "== package: $deb"
