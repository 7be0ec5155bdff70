"""Prints one table of every measure that reports a ratio against its peer, from the JSON
files the benchmark programs and bench/app_bench wrote, with the target each is held to.

  ratio_table.py <result.json>...

A measure is any benchmark entry with `ratio` and `target`; its `unit` is "x" (a ratio, at
most the target) unless it says "%" (a share of one core, below the target).
"""
import json
import re
import sys


def rows(paths):
    for path in paths:
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        for entry in data.get("benchmarks", []):
            if "ratio" in entry and "target" in entry and not entry.get("error_occurred"):
                # Without the run settings Google Benchmark appends to the name.
                entry["name"] = re.sub(r"/(min_time:[^/]*|real_time|iterations:[^/]*)", "",
                                       entry["name"])
                yield entry


def main():
    found = list(rows(sys.argv[1:]))
    if not found:
        print("bench: no measure reported a ratio")
        return
    width = max(len(e["name"]) for e in found)
    print()
    print(f"{'measure':{width}}  {'ours':>10}  {'peer':>10}  {'value':>8}  {'target':>8}  ")
    missed = 0
    for e in found:
        unit = e.get("unit", "x")
        value, target = float(e["ratio"]), float(e["target"])
        met = value < target if unit == "%" else value <= target
        missed += not met
        shown = f"{value:.2f} %" if unit == "%" else f"{value:.2f} x"
        limit = f"< {target:g} %" if unit == "%" else f"<= {target:g} x"
        ours = f"{e['ours_ms']:.2f} ms" if "ours_ms" in e else ""
        peer = f"{e['peer_ms']:.2f} ms" if "peer_ms" in e else ""
        print(f"{e['name']:{width}}  {ours:>10}  {peer:>10}  {shown:>8}  {limit:>8}  "
              f"{'' if met else 'missed'}")
    print(f"{len(found) - missed} of {len(found)} measures within their targets")


if __name__ == "__main__":
    main()
