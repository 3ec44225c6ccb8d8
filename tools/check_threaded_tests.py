#!/usr/bin/env python3
"""Finds the tests that start a thread of the engine and are not run under ThreadSanitizer.

Every test that starts a thread must run under `make tsan` too, which builds and runs only what
tests/CMakeLists.txt lists with gx_threaded_test. A new test that starts a thread and is not
listed is easy to miss, so the configuration of every test build runs this check and stops when
it finds one.

A GoogleTest case starts a thread when its body names something that starts one (a table of
markers below); it is covered when the ThreadSanitizer filter of its executable takes its
"Suite.Case" name. A script of tests/lua starts a thread when its text names a Lua marker; it
is covered when it is listed.

Usage: check_threaded_tests.py TESTS_DIR --filters "exe=filter|exe=filter" --scripts "name,name"
Prints what is missing and exits with 1; prints nothing and exits with 0 when all is listed.

With --sources EXE, prints instead the sources of EXE's folder that the ThreadSanitizer build
compiles, one a line: those with a case its filter takes, and those with no case (helpers). The
other sources only hold cases that build never runs.
"""
import argparse
import fnmatch
import os
import re
import sys

# What a C++ test calls that starts a thread of the engine (or of a library the engine drives).
CPP_MARKERS = [
    r"std::thread\b",
    r"std::async\b",
    r"\bAsyncTaskPool\b",
    r"\baddImageAsync\b",
    r"\baddArmatureFileInfoAsync\b",
    r"\baddDataFromFileAsync\b",
    r"\bHttpClient::getInstance\b",
    r"\bWebSocket>\(",
    r"\bnew\s+[\w:]*WebSocket\b",
    r"\bWebSocket\s+\w+\s*;",
    r"\bDownloader>\(",
    r"\bdownloadAsync\b",
    r"\bbatchDownloadAsync\b",
    r"\bcheckUpdate\(",
    r"\bAudioEngine::(play2d|preload|lazyInit)\b",
    r"\bSimpleAudioEngine\b",
    r"\bCDAudioManager\b",
    r"\bLongAudioPlayer\b",
    r"\bMoviePlayer\b",
    r"\bVideoPlayer\b",
    r"\blistenOnTCP\b",
    r"\bloadBuffersAsynchronously\b",
]

# What a script calls that starts one.
LUA_MARKERS = [
    r"\bXMLHttpRequest\b",
    r"\bcc\.WebSocket\b",
    r"\baddImageAsync\b",
    r"\baddArmatureFileInfoAsync\b",
    r"\bccexp\.AudioEngine\b",
    r"\bcc\.SimpleAudioEngine\b",
    r"\bAssetsManager(Ex)?\b",
    r"\blistenOnTCP\b",
    r"\bccexp\.VideoPlayer\b",
    r"\bccs\.ComAudio\b",
    r"\bAsyncTaskPool:getInstance\b",
]

CASE = re.compile(r"^(?:TEST|TEST_F|TEST_P)\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
PARAMETERISED = re.compile(r"\b(?:INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TEST_CASE_P|TYPED_TEST\w*)\(")


def executable_of(tests_dir, path):
    """The test executable a source belongs to, as tests/CMakeLists.txt names it."""
    parts = os.path.relpath(path, tests_dir).split(os.sep)
    if parts[0] == "unit" and len(parts) > 2:
        return "test_" + parts[1].replace("-", "_")
    if parts[0] in ("render", "net", "threads"):
        return "test_" + parts[0]
    return None


def takes(gtest_filter, name):
    """Whether a positive GoogleTest filter ("A.*:B.C") selects the case `name`."""
    return any(fnmatch.fnmatchcase(name, pattern) for pattern in gtest_filter.split(":") if pattern)


def threaded_sources(tests_dir, executable, gtest_filter):
    """The sources of `executable` that hold a case `gtest_filter` takes or no case at all."""
    kept = []
    for root, _, files in os.walk(tests_dir):
        for name in sorted(files):
            path = os.path.join(root, name)
            if not name.endswith(".cpp") or executable_of(tests_dir, path) != executable:
                continue
            with open(path, encoding="utf-8") as source:
                text = source.read()
            cases = CASE.findall(text)
            # Parameterised and typed cases get their names when instantiated: kept, unread.
            named_later = PARAMETERISED.search(text)
            if named_later or not cases or any(takes(gtest_filter, suite + "." + case) for suite, case in cases):
                kept.append(path)
    return sorted(kept)


def first_marker(text, markers):
    for marker in markers:
        found = re.search(marker, text)
        if found:
            return found.group(0)
    return None


def unlisted_cases(tests_dir, filters):
    missing = []
    for root, _, files in os.walk(tests_dir):
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(root, name)
            executable = executable_of(tests_dir, path)
            if executable is None:
                continue
            with open(path, encoding="utf-8") as source:
                text = source.read()
            cases = list(CASE.finditer(text))
            for index, case in enumerate(cases):
                end = cases[index + 1].start() if index + 1 < len(cases) else len(text)
                marker = first_marker(text[case.end():end], CPP_MARKERS)
                full_name = case.group(1) + "." + case.group(2)
                if marker and not takes(filters.get(executable, ""), full_name):
                    missing.append("%s: %s starts a thread (%s) but is not in %s's ThreadSanitizer filter"
                                   % (os.path.relpath(path, tests_dir), full_name, marker, executable))
    return missing


def unlisted_scripts(tests_dir, scripts):
    missing = []
    lua_dir = os.path.join(tests_dir, "lua")
    if not os.path.isdir(lua_dir):
        return missing
    for name in sorted(os.listdir(lua_dir)):
        if not name.endswith(".lua"):
            continue
        with open(os.path.join(lua_dir, name), encoding="utf-8") as script:
            marker = first_marker(script.read(), LUA_MARKERS)
        script_name = name[:-len(".lua")]
        if marker and script_name not in scripts:
            missing.append("lua/%s starts a thread (%s) but is not listed as lua.%s" % (name, marker, script_name))
    return missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tests_dir")
    parser.add_argument("--filters", default="", help="exe=filter pairs, separated by '|'")
    parser.add_argument("--scripts", default="", help="script names, separated by ','")
    parser.add_argument("--sources", metavar="EXE", help="print the sources EXE compiles under ThreadSanitizer")
    args = parser.parse_args()
    filters = dict(pair.split("=", 1) for pair in args.filters.split("|") if "=" in pair)
    if args.sources:
        for path in threaded_sources(args.tests_dir, args.sources, filters.get(args.sources) or "*"):
            print(path)
        return 0
    scripts = set(name for name in args.scripts.split(",") if name)
    missing = unlisted_cases(args.tests_dir, filters) + unlisted_scripts(args.tests_dir, scripts)
    for line in missing:
        print(line)
    if missing:
        print("List them with gx_threaded_test in tests/CMakeLists.txt, so that `make tsan` runs them.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
