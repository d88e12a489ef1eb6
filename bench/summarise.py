#!/usr/bin/env python3
"""Prints the median figures of a benchmark run (Google Benchmark JSON) and,
for each benchmark labelled "yardstick: <name>", its median time over the
yardstick's median time from the same run; per item when both count items,
so a subject may do more work per iteration than its yardstick."""

import json
import sys

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def main(path):
    with open(path) as results:
        text = results.read()
    if not text.strip():
        sys.exit("no benchmark ran")
    run = json.loads(text)
    medians = {}
    for entry in run["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry
    if not medians:  # a single repetition reports no aggregates
        medians = {entry["run_name"]: entry for entry in run["benchmarks"]}

    print(f"\nmedians of {run['benchmarks'][0].get('repetitions', 1)} runs")
    for name, entry in medians.items():
        seconds = entry["real_time"] * UNITS[entry["time_unit"]]
        line = f"  {name:<55} {entry['real_time']:>12.3f} {entry['time_unit']}"
        if "items_per_second" in entry:
            line += f"  {entry['items_per_second']:>14,.0f} items/s"
        print(line)
        entry["seconds"] = seconds

    ratios = []
    for name, entry in medians.items():
        label = entry.get("label", "")
        if not label.startswith("yardstick: "):
            continue
        yardstick = label[len("yardstick: "):]
        matches = [e for n, e in medians.items() if n.split("/")[0] == yardstick]
        if not matches:
            ratios.append(f"  {name}: its yardstick {yardstick} did not run")
            continue
        yardstick_entry = matches[0]
        if "items_per_second" in entry and "items_per_second" in yardstick_entry:
            ratio = yardstick_entry["items_per_second"] / entry["items_per_second"]
            unit = "per item"
        else:
            ratio = entry["seconds"] / yardstick_entry["seconds"]
            unit = "per iteration"
        ratios.append(f"  {name} / {yardstick_entry['run_name']}: {ratio:.2f} ({unit})")
    if ratios:
        print("\nratios of median times (subject / yardstick)")
        print("\n".join(ratios))


if __name__ == "__main__":
    main(sys.argv[1])
