#!/usr/bin/env bash
# Runs a test program on a headless Wayland compositor of its own: starts weston with the
# headless backend on a private socket, runs the program there with Qt's wayland platform,
# and stops weston. Exits 77 (skipped) with the reason when weston or Qt's Wayland plugin is
# missing or the compositor does not come up.
#   run_under_weston.sh PROGRAM [ARGS...]
set -uo pipefail
skip() { echo "SKIPPED: $*" >&2; exit 77; }

command -v weston >/dev/null 2>&1 || skip "weston is not installed (Debian package weston)"
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 ||
    skip "Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)"

work=$(mktemp -d)
weston_pid=
cleanup() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null
        wait "$weston_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# The Wayland rules (and weston) want the runtime folder private to its user.
mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
socket=rallyconf-test-$$

weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
    echo "weston said:" >&2
    cat "$work/weston.log" >&2
    skip "weston did not start (no socket $socket after 10 s)"
fi

WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@"
