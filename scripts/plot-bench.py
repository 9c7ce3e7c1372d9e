#!/usr/bin/env python3
"""Plots cli-bench's figures: wall time against the number of devices read at once.

    build/default/bench/cli-bench > now.txt
    scripts/plot-bench.py now.txt -o docs/cli-bench.png [--before old.txt]

Reads the `read` and `read-o` rows of cli-bench's table (devices, median ms, the slowest of those
devices alone) and draws, for each, the median of the run with all of them at once and the
slowest alone; --before adds an earlier run's medians, dashed. Needs python3-matplotlib.
"""
import argparse
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read_rows(path):
    """{op: [(devices, median_ms, alone_ms)]} from a cli-bench output file."""
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) < 7 or fields[0] not in ("read", "read-o"):
                continue
            try:
                devices, median, alone = int(fields[1]), float(fields[4]), float(fields[5])
            except ValueError:
                continue
            rows.setdefault(fields[0], []).append((devices, median, alone))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("figures", help="cli-bench output")
    parser.add_argument("-o", "--output", required=True, help="PNG to write")
    parser.add_argument("--before", help="an earlier cli-bench output to compare with")
    args = parser.parse_args()

    now = read_rows(args.figures)
    if not now:
        sys.exit(f"{args.figures}: no read rows of cli-bench")
    before = read_rows(args.before) if args.before else {}

    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=100)
    labels = {"read": "read", "read-o": "read -o DIR"}
    colours = {"read": "tab:blue", "read-o": "tab:orange"}
    for op, rows in sorted(now.items()):
        rows.sort()
        n = [r[0] for r in rows]
        ax.plot(n, [r[1] for r in rows], "o-", color=colours[op], label=f"{labels[op]}, all at once")
        ax.plot(n, [r[2] for r in rows], ":", color=colours[op], label=f"{labels[op]}, slowest alone")
        if op in before:
            old = sorted(before[op])
            ax.plot([r[0] for r in old], [r[1] for r in old], "x--", color=colours[op], alpha=0.6,
                    label=f"{labels[op]}, all at once, before")
    ax.set_xlabel("devices in one run")
    ax.set_ylabel("wall time, ms (median)")
    ax.set_xscale("log")
    ax.set_xticks([1, 3, 10, 30])
    ax.get_xaxis().set_major_formatter(matplotlib.ticker.ScalarFormatter())
    ax.set_ylim(bottom=0)
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=8)
    ax.set_title("rallyconf-cli read against simulated devices")
    fig.tight_layout()
    fig.savefig(args.output)


if __name__ == "__main__":
    main()
