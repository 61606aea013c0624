#!/usr/bin/env python3
"""Prints, from a build's compile database, one line per translation unit
below the given folders, its fields separated by tabs: the file, then the
include folders, the definitions and the language standard of its command.
Compiler, warnings, optimisation and output are left out.

    compile-units.py DATABASE BUILD_DIR FOLDER...

A unit counts when its file is below one of the folders, or is moc output
(below BUILD_DIR, in a *_autogen folder)."""

import json
import shlex
import sys


def kept_flags(words):
    kept = []
    i = 1  # after the compiler
    while i < len(words):
        word = words[i]
        if word in ("-I", "-isystem") and i + 1 < len(words):
            kept += [word, words[i + 1]]
            i += 1
        elif word.startswith(("-I", "-D", "-std=")):
            kept.append(word)
        i += 1
    return kept


def main():
    database, build = sys.argv[1:3]
    folders = tuple(folder.rstrip("/") + "/" for folder in sys.argv[3:])
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        file = entry["file"]
        moc = file.startswith(build + "/") and "_autogen/" in file[len(build) + 1 :]
        if not (file.startswith(folders) or moc):
            continue
        if "arguments" in entry:
            words = entry["arguments"]
        else:
            words = shlex.split(entry["command"])
        print("\t".join([file] + kept_flags(words)))


if __name__ == "__main__":
    main()
