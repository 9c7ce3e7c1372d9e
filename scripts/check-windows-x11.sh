#!/usr/bin/env bash
# Checks the agreement, progress, About and main windows under a real X server (Xvfb) with a window
# manager (openbox, installed from Debian if missing), in English and in Korean: where the
# progress window's frame lands over its owner's, and which actions the manager offers.
# Usage: scripts/check-windows-x11.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
rallyconf_ensure_packages openbox x11-utils
build="${RALLYCONF_CHECK_BUILD:-build/default}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default >/dev/null
fi
cmake --build "$build" --target x11_window_check >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime" "$work/config"

# A free display number: the first without a lock file.
display=90
while [ -e "/tmp/.X${display}-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do
    xprop -root >/dev/null 2>&1 && break
    sleep 0.1
done
XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

rc=0
for lang in en_US.UTF-8 ko_KR.UTF-8; do
    echo "=== LANG=$lang"
    env -u LC_ALL -u LC_MESSAGES -u LC_CTYPE -u LANGUAGE LANG="$lang" \
        XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
        QT_QPA_PLATFORM=xcb "$build/tests/dialogs/x11_window_check" || rc=1
done
exit $rc
