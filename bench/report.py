#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the rows the benchmark programs wrote (JSON lines) into one table on
stdout and a JSON object in the given file: the date, the machine and the rows.
Usage: report.py ROWS OUT_JSON"""
import datetime
import json
import os
import platform
import sys


def number(value, unit=""):
    if value is None:
        return "n/a"
    text = f"{value:.4f}" if abs(value) < 0.1 else f"{value:.2f}" if abs(value) < 100 else f"{value:.1f}"
    return f"{text} {unit}".rstrip()


def cells(row):
    return [
        row["figure"],
        f'{number(row["measured"], row["unit"])} ({row["statistic"]})',
        number(row["floor"], row["unit"]),
        number(row["ratio"]),
        row["goal"],
        "met" if row["met"] else "MISSED",
    ]


def table_lines(rows):
    """The rows as a Markdown table, columns padded to line up."""
    header = ["figure", "measured", "floor", "ratio", "goal", ""]
    table = [header] + [cells(r) for r in rows]
    widths = [max(len(line[i]) for line in table) for i in range(len(header))]
    lines = []
    for i, line in enumerate(table):
        lines.append("| " + " | ".join(c.ljust(w) for c, w in zip(line, widths)) + " |")
        if i == 0:
            lines.append("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    return lines


def note_lines(rows):
    """One numbered line per row: what its floor is and any note."""
    return [f'{n}. {r["figure"]}: floor: {r["floor_basis"]}' + (f'; {r["note"]}' if r["note"] else "")
            for n, r in enumerate(rows, 1)]


def first_value(path, key, separator):
    """The value after the first line of PATH that starts with KEY, or None."""
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith(key):
                    return line.split(separator, 1)[1].strip().strip('"')
    except OSError:
        pass
    return None


def machine():
    """What the figures were measured on, since they are timings."""
    return {
        "cpu": first_value("/proc/cpuinfo", "model name", ":") or platform.processor() or platform.machine(),
        "cores": os.cpu_count(),
        "kernel": f"{platform.system()} {platform.release()}",
        "os": first_value("/etc/os-release", "PRETTY_NAME=", "=") or platform.platform(),
        # The load as the run ends; the 15-minute figure spans the run.
        "load_average": [round(x, 2) for x in os.getloadavg()] if hasattr(os, "getloadavg") else None,
    }


def main(rows_path, out_path):
    with open(rows_path, encoding="utf-8") as f:
        rows = [json.loads(line) for line in f if line.strip()]
    print("\n".join(table_lines(rows)))
    print()
    print("\n".join(note_lines(rows)))
    report = {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "machine": machine(),
        "rows": rows,
    }
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(report, f, indent=2)
        f.write("\n")
    met = sum(r["met"] for r in rows)
    print(f"\n{met} of {len(rows)} goals met; rows in {out_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
