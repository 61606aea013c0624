#!/usr/bin/env python3
"""Prints the benchmark programs' JSON reports as one table: each figure
beside each of its references from the same run, one row a reference, and
the ratio of their times (figure / reference: below 1 the figure is faster).
Figures without a reference are listed with their time alone. Times are
medians of the repetitions, wall-clock time per iteration."""

import json
import sys

# figure -> its references, by benchmark name. The module strings are
# measured against the standard strings; an append to the log against the
# bare system calls it is made of (with the time: those of the time text too)
# and against the least a sound append asks of the system, and the append
# with its time text against the one without; building and resizing the log
# file against one plain write of the same bytes; the time text against the C
# runtime's formatting of the same picture; the load and store of a type
# without an editor against the registry calls of the release assertion it
# makes.
REFERENCES = {
    "AppendCharacter<DllString>": ["AppendCharacter<std::string>"],
    "AppendCharacter<DllWString>": ["AppendCharacter<std::u16string>"],
    "AppendRepeatedCharacter/DllWString": ["AppendRepeatedCharacter/std::u16string"],
    "AppendBlock<DllString>": ["AppendBlock<std::string>"],
    "AppendBlock<DllWString>": ["AppendBlock<std::u16string>"],
    "BM_AppendEvent": ["BM_BareAppendCallsWithTime", "BM_AppendEventWithoutTime",
                       "BM_MinimalAppendCalls"],
    "BM_AppendEventWithoutTime": ["BM_BareAppendCalls", "BM_MinimalAppendCalls"],
    "BM_FreshFile": ["BM_FreshFilePlainWrite"],
    "BM_ResizeDownAndUp": ["BM_ResizePlainWrites"],
    "BM_OpenLargeLog": ["BM_ReadWholeLog"],
    "BM_PrintTextLines": ["BM_CatLog"],
    "BM_OpenLog/10": ["BM_OpenLogFloor/10"],
    "BM_OpenLog/1000": ["BM_OpenLogFloor/1000"],
    "BM_OpenLog/99999": ["BM_OpenLogFloor/99999"],
    "BM_PrintJsonLines": ["BM_CatLog"],
    "BM_CheckLog": ["BM_CatLog"],
    "BM_AbsTimeToString": ["BM_TimeTextStrftime"],
    "BM_LoadStore/12": ["BM_AssertSettingCalls"],
}
# The page against the same widgets in plain Qt, set up once, with Qt's own
# conversions (a long text's first show against the same in plain Qt); and
# the number types' load and store against the 8-bit one.
for _arg in ("1", "0"):
    REFERENCES[f"BM_LoadStore/{_arg}"] = [f"BM_LoadStorePlainQt/{_arg}", "BM_LoadStore/2"]
for _arg in ("2", "13", "10", "11"):
    REFERENCES[f"BM_LoadStore/{_arg}"] = [f"BM_LoadStorePlainQt/{_arg}"]
# A warm page open against one bare editor of its type.
for _arg in ("1", "2", "13", "10", "11"):
    REFERENCES[f"BM_PageOpen/{_arg}"] = [f"BM_PageOpenPlainQt/{_arg}"]
for _name in ("BM_SetupWidget", "BM_LoadStoreLongString/65536/0",
              "BM_LoadStoreLongString/1048576/0", "BM_LoadStoreLongString/1048576/1",
              "BM_FirstShowLongString/1048576/0", "BM_FirstShowLongString/1048576/1",
              "BM_EditLongString/1048576/0", "BM_EditLongString/1048576/1"):
    _family, _, _arg = _name.partition("/")
    REFERENCES[_name] = [f"{_family}PlainQt" + (f"/{_arg}" if _arg else "")]

NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type",
    "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time",
    "time_unit", "aggregate_name", "aggregate_unit", "label", "error_occurred",
    "error_message",
}


def load(paths):
    """name -> (program, nanoseconds, counters, order), from the medians (or
    the single run when there are no repetitions); order is the program's
    own order of its benchmarks."""
    figures = {}
    for path in paths:
        program = path.rsplit("/", 1)[-1].removesuffix(".json")
        # A program that died midway leaves its report unfinished: the others
        # are still shown.
        try:
            with open(path, encoding="utf-8") as f:
                report = json.load(f)
        except json.JSONDecodeError:
            print(f"benchmark-table: {program}: the report is incomplete", file=sys.stderr)
            continue
        for b in report.get("benchmarks", []):
            if b.get("error_occurred"):
                print(f"{program}: {b['name']}: {b.get('error_message')}", file=sys.stderr)
                continue
            name = b.get("run_name", b["name"])
            aggregate = b.get("aggregate_name")
            if b.get("run_type") == "aggregate" and aggregate != "median":
                continue
            if aggregate is None and name in figures:
                continue  # a single repetition; the median comes later
            time = b["real_time"] * NANOSECONDS[b.get("time_unit", "ns")]
            counters = {k: v for k, v in b.items() if k not in STANDARD_FIELDS}
            order = (program, b.get("family_index", 0), b.get("per_family_instance_index", 0))
            figures[name] = (program, time, counters, order)
    return figures


def show_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def show_counters(counters):
    parts = []
    for key, value in sorted(counters.items()):
        if key.endswith("_per_second"):
            continue  # the time says it
        parts.append(f"{key}={value:.4g}" if isinstance(value, float) else f"{key}={value}")
    return " ".join(parts)


def main(paths):
    figures = load(paths)
    if not figures:
        print("benchmark-table: no results", file=sys.stderr)
        return 1
    referenced = {r for refs in REFERENCES.values() for r in refs}
    rows = [("program", "benchmark", "time", "reference", "its time", "ratio", "counters",
             "its counters")]
    for name, (program, time, counters, _) in sorted(figures.items(), key=lambda f: f[1][3]):
        if name in referenced and name not in REFERENCES:
            continue  # shown beside its figure
        references = [r for r in REFERENCES.get(name, []) if r in figures]
        for reference in references:
            _, ref_time, ref_counters, _ = figures[reference]
            rows.append((program, name, show_time(time), reference, show_time(ref_time),
                         f"{time / ref_time:.2f}", show_counters(counters),
                         show_counters(ref_counters)))
        if not references:
            rows.append((program, name, show_time(time), "", "", "", show_counters(counters), ""))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for i, row in enumerate(rows):
        print(" | ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
        if i == 0:
            print("-|-".join("-" * width for width in widths))
    missing = [(f, r) for f, refs in REFERENCES.items() for r in refs
               if f in figures and r not in figures]
    for name, reference in missing:
        print(f"benchmark-table: {name} ran without its reference {reference}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
