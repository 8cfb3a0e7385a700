#!/usr/bin/env bash
# The package as a new user meets it: lintian reports no error on it (its warnings are shown),
# then it installs rx42_*.deb with apt-get, creates an ordinary user,
# runs the installed /usr/bin/rx42 --practice as that user with the browser's sandbox on, and
# checks that the robot bought on the practice page, that its files went into that user's own
# folders with modes for that user only, and that nothing was written beside the program. Then
# removes the package and the user, and checks that no file of the package is left.
# Usage (as root): scripts/test-package.sh build/rx42_<version>_amd64.deb
set -euo pipefail
deb="$(realpath "${1:?usage: test-package.sh rx42_VERSION_ARCH.deb}")"
user=rx42-package-test
fail() { echo "== package test FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "installing a package needs root"
if dpkg-query -W -f='${Status}' rx42 2>/dev/null | grep -q "ok installed"; then
  fail "rx42 is installed on this machine already; this test installs and removes it"
fi
getent passwd "$user" >/dev/null && fail "the user $user exists already"

work="$(mktemp -d)"
cleanup() {
  set +e
  [ -n "${rx42_pid:-}" ] && kill "$rx42_pid" 2>/dev/null
  if dpkg-query -W -f='${Status}' rx42 2>/dev/null | grep -q "install ok"; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y rx42 >/dev/null 2>&1
  fi
  # Removed, the package stays known to dpkg until purged (its ldconfig script).
  dpkg-query -W rx42 >/dev/null 2>&1 && dpkg --purge rx42 >/dev/null 2>&1
  getent passwd "$user" >/dev/null && userdel -r "$user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "== package test: lintian $deb"
# Errors fail the test (lintian's --fail-on default); warnings and the rest are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 \
  || { cat "$work/lintian" >&2; fail "lintian reports errors"; }
grep -v "running with root privileges" "$work/lintian" || true

echo "== package test: install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; fail "apt-get install"; }
dpkg -L rx42 >"$work/files"
for path in /usr/bin/rx42 /usr/lib/rx42/librx42_window.so /usr/share/applications/rx42.desktop \
            /usr/share/icons/hicolor/48x48/apps/rx42.png /usr/share/icons/hicolor/256x256/apps/rx42.png \
            /usr/share/doc/rx42/copyright /usr/share/doc/rx42/changelog.gz; do
  grep -qx "$path" "$work/files" || fail "the package holds no $path"
done
desktop-file-validate /usr/share/applications/rx42.desktop || fail "desktop-file-validate"
grep -qx "Categories=Office;Finance;" /usr/share/applications/rx42.desktop || fail "menu categories"

useradd --create-home --shell /bin/sh "$user"
home="$(getent passwd "$user" | cut -d: -f6)"
echo "== package test: /usr/bin/rx42 --practice as $user, sandbox on"
# A clean environment: nothing of this shell's (no QTWEBENGINE_DISABLE_SANDBOX, no display).
runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  /usr/bin/rx42 --practice --practice-timeout 150 >"$work/out" 2>"$work/err" &
rx42_pid=$!
# While it runs: the sandbox holds its page processes (forked by the runtime's zygote, so they
# carry its command line): a seccomp filter on, in a user namespace of their own.
sandboxed=""
while [ -z "$sandboxed" ] && kill -0 "$rx42_pid" 2>/dev/null; do
  for pid in $(pgrep -u "$user" || true); do
    if [ "$(sed -n 's/^Seccomp:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)" = 2 ] \
       && [ "$(readlink "/proc/$pid/ns/user" 2>/dev/null)" != "$(readlink /proc/self/ns/user)" ]; then
      sandboxed="$pid"
      break
    fi
  done
  sleep 0.5
done
status=0
wait "$rx42_pid" || status=$?
rx42_pid=""
if [ "$status" -ne 0 ] || ! grep -q "запускаем покупку" "$work/out"; then
  cat "$work/out" "$work/err" >&2
  tail -50 "$home/.local/share/rx42/debug.log" >&2 || true
  fail "the practice run ended with $status and no purchase"
fi
grep -q "the practice run uses the built-in practice settings" "$work/err" || fail "built-in practice settings not used"
[ -n "$sandboxed" ] || fail "no process of the run was seen in the browser's sandbox"
grep -qi "sandboxing disabled" "$home/.local/share/rx42/debug.log" && fail "the runtime ran without its sandbox"

# Its files: in the user's folders, for the user alone; none beside the program.
check_mode() {
  local path="$1" mode="$2"
  [ -e "$path" ] || fail "$path missing"
  [ "$(stat -c '%a %U' "$path")" = "$mode $user" ] || fail "$path is $(stat -c '%a %U' "$path"), not $mode $user"
}
check_mode "$home/.local/share/rx42" 700
check_mode "$home/.local/share/rx42/debug.log" 600
check_mode "$home/.local/share/rx42/cache" 700
head -1 "$home/.local/share/rx42/debug.log" | grep -q "Files: per user, as the program's folder /usr/bin is a system folder" \
  || fail "debug.log's first line: $(head -1 "$home/.local/share/rx42/debug.log")"
# On the built-in practice settings it writes none and makes no configuration folder.
[ ! -e "$home/.config/rx42" ] || fail "the practice run made $home/.config/rx42"
for path in /usr/bin/rx42.ini /usr/bin/debug.log /usr/bin/cache; do
  [ ! -e "$path" ] || fail "$path was written beside the program"
done
[ "$(ls -A /usr/lib/rx42)" = "librx42_window.so" ] || fail "/usr/lib/rx42 holds more than the window module"

echo "== package test: remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y rx42 >"$work/remove.log" 2>&1 \
  || { cat "$work/remove.log" >&2; fail "apt-get remove"; }
while read -r path; do
  [ -f "$path" ] && fail "$path is left after removal"
done <"$work/files"
[ ! -e /usr/lib/rx42 ] || fail "/usr/lib/rx42 is left after removal"
echo "== package test passed: $(grep -c . "$work/out") protocol lines, the purchase made, files under $home, package removed"
