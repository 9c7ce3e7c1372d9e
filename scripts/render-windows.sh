#!/usr/bin/env bash
# Renders every window built so far in English and in Korean to PNG files,
# offscreen, so their look can be checked without a display.
# Usage: scripts/render-windows.sh [output folder]     (default: build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/windows}"
build="${RALLYCONF_RENDER_BUILD:-build/default}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default >/dev/null
fi
cmake --build "$build" --target render_windows render_main_window
mkdir -p "$out"

# Qt wants a private runtime folder; without one of the caller's, a temporary one, removed
# however the run ends.
runtime="${XDG_RUNTIME_DIR:-}"
if [ -z "$runtime" ]; then
    runtime="$(mktemp -d)"
    runtime_tmp="$runtime"
    trap 'rm -rf "$runtime"' EXIT
fi
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
    "$build/tests/dialogs/render_windows" "$out"
# The main window, as it opens and after a Read from a simulator whose COM link lives in a
# folder of its own, not among the user's links.
config="$(mktemp -d)"
trap 'rm -rf "$config" ${runtime_tmp:-}' EXIT
XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
    "$build/tests/mainwin/render_main_window" "$out"
