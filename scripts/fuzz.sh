#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address and undefined sanitizers) and runs every
# harness, or the ones named, for a set time each, then prints the executions per harness.
# Each harness starts from its seed corpus (fuzz/corpus/<name>) and grows a working corpus in
# build/fuzz/corpus/<name>; an input that fails lands in build/fuzz/crashes/.
#
# Usage: scripts/fuzz.sh [--time SECONDS | --runs N] [--no-build] [harness ...]
#        (default: --time 60; harnesses: dialects engine codec codepage rtf)
# A failing input can be run again on its own: build/fuzz/fuzz/fuzz-<name> <file>
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=60)
build=1
harnesses=()
while [ $# -gt 0 ]; do
    case "$1" in
        --time) limit=(-max_total_time="$2"); shift 2 ;;
        --runs) limit=(-runs="$2"); shift 2 ;;
        --no-build) build=0; shift ;;
        -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
        *) harnesses+=("$1"); shift ;;
    esac
done
[ ${#harnesses[@]} -eq 0 ] && harnesses=(dialects engine codec codepage rtf)

if [ "$build" -eq 1 ]; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
fi

out=build/fuzz
mkdir -p "$out/crashes"
# These sanitizer options must stay in step with the asan test preset in CMakePresets.json.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

summary=()
status=0
for name in "${harnesses[@]}"; do
    corpus="$out/corpus/$name"
    mkdir -p "$corpus"
    log="$out/fuzz-$name.log"
    echo "=== fuzz-$name (${limit[*]})"
    start=$(date +%s.%N)
    if "$out/fuzz/fuzz-$name" "${limit[@]}" -print_final_stats=1 -rss_limit_mb=4096 \
            -artifact_prefix="$out/crashes/$name-" "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
        result=ok
    else
        result="FAILED (see $log)"
        status=1
    fi
    seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    # Executions over the harness's whole wall time (libFuzzer's own figure rounds to seconds).
    rate=$(awk -v n="${runs:-0}" -v t="$seconds" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }')
    units=$(find "$corpus" -type f | wc -l)
    summary+=("$(printf '%-10s %10s execs in %6.1f s %8s exec/s %6s corpus  %s' "$name" "${runs:-?}" \
        "$seconds" "$rate" "$units" "$result")")
done
echo
printf '%s\n' "${summary[@]}"
exit $status
