#!/usr/bin/env python3
"""Turns the rows the benchmark programs wrote (JSON lines) into one table on
stdout and a JSON array in the given file. Usage: report.py ROWS OUT_JSON"""
import json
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


def main(rows_path, out_path):
    with open(rows_path, encoding="utf-8") as f:
        rows = [json.loads(line) for line in f if line.strip()]
    header = ["figure", "measured", "floor", "ratio", "goal", ""]
    table = [header] + [cells(r) for r in rows]
    widths = [max(len(line[i]) for line in table) for i in range(len(header))]
    for i, line in enumerate(table):
        print("| " + " | ".join(c.ljust(w) for c, w in zip(line, widths)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    print()
    for n, r in enumerate(rows, 1):
        print(f'{n}. {r["figure"]}: floor: {r["floor_basis"]}' + (f'; {r["note"]}' if r["note"] else ""))
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(rows, f, indent=2)
        f.write("\n")
    met = sum(r["met"] for r in rows)
    print(f"\n{met} of {len(rows)} goals met; rows in {out_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
