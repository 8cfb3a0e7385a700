#!/usr/bin/env bash
# Compiles src/platform/os/os_windows.cpp with Debian's MinGW-w64 cross compiler into an object
# file, warnings as errors, and checks that every Win32 function it calls is in the system's import
# libraries (kernel32, user32, advapi32), so that the Windows file keeps up with os.h. No Windows
# build of Qt is at hand: the file is compiled against this machine's Qt headers, which declare the
# same Qt API (only their build configuration differs, and nothing of it reaches this file).
# Exits 77 (CTest: skipped, with the reason) only when the cross compiler is not installed.
# Usage: cross_compile_windows.sh SOURCE INCLUDE_ROOT QT_INCLUDE_DIRS (separated by ':')
set -euo pipefail
source_file="$1"
include_root="$2"
IFS=':' read -r -a qt_dirs <<<"$3"

compiler=""
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++; do
  if command -v "$candidate" >/dev/null; then compiler="$candidate"; break; fi
done
if [ -z "$compiler" ]; then
  echo "SKIPPED: no MinGW-w64 cross compiler; scripts/install-deps.sh installs it (g++-mingw-w64-x86-64)"
  exit 77
fi
nm_tool="x86_64-w64-mingw32-nm"
lib_dir="$("$compiler" -print-sysroot 2>/dev/null)"
[ -n "$lib_dir" ] && [ -d "$lib_dir/lib" ] || lib_dir="/usr/x86_64-w64-mingw32"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
includes=(-I"$include_root")
# Qt's own folders only: not this system's C library headers (/usr/include, which Qt Gui names for
# OpenGL) nor Qt's Linux build settings (mkspecs), which the cross compiler's own replace.
for dir in "${qt_dirs[@]}"; do
  case "$dir" in
    ""|/usr/include|/usr/include/|*/mkspecs/*) ;;
    *) includes+=(-isystem "$dir") ;;
  esac
done

echo "== $compiler -c $source_file"
"$compiler" -std=c++17 -Wall -Wextra -Werror -c -o "$work/os_windows.o" "${includes[@]}" "$source_file"

# Every Win32 function it calls (the names in capitals; the rest are the C and C++ runtime's) must
# be in one of the import libraries a Windows build links.
missing=0
imports="$("$nm_tool" -u "$work/os_windows.o" | awk '{print $NF}' | sed 's/^__imp_//' | grep -E '^[A-Z]' | sort -u)"
for lib in kernel32 user32 advapi32; do
  "$nm_tool" --defined-only "$lib_dir/lib/lib$lib.a" 2>/dev/null | awk 'NF == 3 {print $3}' | sed 's/^__imp_//'
done | sort -u >"$work/available"
for symbol in $imports; do
  if ! grep -qxF "$symbol" "$work/available"; then
    echo "FAIL: $symbol is in none of kernel32, user32, advapi32"
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1
echo "$(wc -w <<<"$imports") Win32 functions, all in the system's import libraries"
