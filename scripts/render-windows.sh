#!/usr/bin/env bash
# Renders every window built so far in English and in Korean to PNG files,
# offscreen, so their look can be checked without a display.
# At another scale factor: QT_SCALE_FACTOR=1.5 scripts/render-windows.sh /tmp/windows-150
# Usage: scripts/render-windows.sh [--readme] [output folder]     (default: build/windows)
#   --readme   also copies the main window after a Read over the README's pictures
#              (docs/main-window-en.png, docs/main-window-ko.png), and the Details of a
#              silent device and the device log (docs/details-en.png, docs/device-log-ko.png)
set -euo pipefail
cd "$(dirname "$0")/.."
readme=0
if [ "${1:-}" = --readme ]; then
    readme=1
    shift
fi
out="${1:-build/windows}"
build="${RALLYCONF_RENDER_BUILD:-build/default}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default >/dev/null
fi
cmake --build "$build" --target render_windows render_main_window
mkdir -p "$out"

# Qt wants a private runtime folder; without one of the caller's, a temporary one. The main
# window's simulator puts its COM link in a config folder of its own, not among the user's
# links. Both temporary folders are removed however the run ends.
runtime="${XDG_RUNTIME_DIR:-}"
runtime_tmp=""
if [ -z "$runtime" ]; then
    runtime_tmp="$(mktemp -d)"
    runtime="$runtime_tmp"
fi
config="$(mktemp -d)"
trap 'rm -rf -- "$config" ${runtime_tmp:+"$runtime_tmp"}' EXIT

XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
    "$build/tests/dialogs/render_windows" "$out"
# The main window, as it opens and after a Read from a simulator, its device log and the
# Details of a silent simulator's no-response message.
XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
    "$build/tests/mainwin/render_main_window" "$out"
if [ "$readme" -eq 1 ]; then
    for lang in en ko; do
        cp "$out/main-read-$lang.png" "docs/main-window-$lang.png"
        echo "docs/main-window-$lang.png"
    done
    cp "$out/details-open-en.png" docs/details-en.png
    cp "$out/device-log-ko.png" docs/device-log-ko.png
    echo docs/details-en.png docs/device-log-ko.png
fi
