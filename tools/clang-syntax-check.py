#!/usr/bin/env python3
"""Compiles the sources of the library, the shell and the fuzz targets with clang, syntax only.

The builds that CI runs use GCC; the fuzz build uses clang, which refuses some code that GCC
takes (a call that needs a flag clang leaves off by default, a template GCC instantiates
leniently). This pass reads a configured build folder's compile_commands.json and runs every
compilation of the library, the shell and the fuzz targets (their replay, which builds the
same sources as the fuzz build; not the tests) through clang with -fsyntax-only, with the same
defines, include paths and language standard. Only errors count: clang's warnings differ from GCC's, and GCC's are the ones kept
clean. The build folder must have been built, so the generated binding sources exist.

usage: clang-syntax-check.py BUILD_DIR [--jobs N] [--clang clang++-14]
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

# Flags of the GCC command that say nothing to a syntax check, or that GCC alone knows.
DROPPED = {"-c", "-Werror", "-Wall", "-Wextra", "-Wno-subobject-linkage"}
DROPPED_WITH_VALUE = {"-o"}


def library_units(build_dir):
    """The compilations of the library, host, shell and fuzz targets, as argument lists."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    units = []
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        output = arguments[arguments.index("-o") + 1] if "-o" in arguments else ""
        # The tests' objects sit below tests/CMakeFiles.
        if not output.startswith(("CMakeFiles/", "fuzz/CMakeFiles/")):
            continue
        units.append((entry["directory"], entry["file"], arguments))
    return units


def clang_command(clang, arguments):
    command = [clang if arguments[0].endswith("++") else clang.replace("++", "")]
    skip = False
    for argument in arguments[1:]:
        if skip:
            skip = False
        elif argument in DROPPED_WITH_VALUE:
            skip = True
        elif argument not in DROPPED and not argument.startswith("-g"):
            command.append(argument)
    return command + ["-fsyntax-only", "-w"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--clang", default="clang++-14")
    args = parser.parse_args()

    units = library_units(args.build_dir)
    if not units:
        print(f"clang-syntax-check: no library compilations in {args.build_dir}", file=sys.stderr)
        return 1

    def check(unit):
        directory, source, arguments = unit
        run = subprocess.run(clang_command(args.clang, arguments), cwd=directory, capture_output=True, text=True)
        return source, run.returncode, run.stdout + run.stderr

    start = time.monotonic()
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(check, units))
    failed = [(source, output) for source, code, output in results if code != 0]
    for source, output in failed:
        print(f"clang-syntax-check: {source}\n{output}", file=sys.stderr)
    print(f"clang-syntax-check: {len(units)} units, {len(failed)} refused by clang "
          f"({time.monotonic() - start:.0f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
