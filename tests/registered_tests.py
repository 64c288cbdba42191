#!/usr/bin/env python3
"""What a test preset registers, held against the list kept for it.

tests/registered/PRESET.txt holds, for each test that ctest runs under the
preset, its name and what changes its verdict: its limit, labels, what
marks it passed, failed or skipped, and whether it runs through
tests/run_gtest.sh or tests/run_check.sh, which pass a test only where it ran
to its end. A test removed, relabelled or made lenient is a change of that
file, made by `write` and reviewed with the change; `check` fails on any
difference, naming it, and on a test without a limit.

Usage: registered_tests.py check PRESET
       registered_tests.py write PRESET...   (each preset's build built)
Run from anywhere; the presets are the source tree's.
"""
import difflib
import json
import pathlib
import subprocess
import sys

SOURCE = pathlib.Path(__file__).resolve().parent.parent
LISTS = SOURCE / "tests" / "registered"
VERDICT = (
    "DISABLED",
    "WILL_FAIL",
    "PASS_REGULAR_EXPRESSION",
    "FAIL_REGULAR_EXPRESSION",
    "SKIP_REGULAR_EXPRESSION",
    "SKIP_RETURN_CODE",
    "LABELS",
    "TIMEOUT",
)
RUNNERS = ("tests/run_gtest.sh", "tests/run_check.sh")


def registered(preset):
    """Each test of the preset: its name and its properties, by name."""
    shown = subprocess.run(
        ["ctest", "--preset", preset, "--show-only=json-v1"],
        cwd=SOURCE,
        capture_output=True,
        text=True,
    )
    if shown.returncode != 0:
        sys.exit(f"FAIL: ctest --preset {preset} could not list its tests:\n{shown.stderr}")
    tests = {}
    for test in json.loads(shown.stdout)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests[test["name"]] = (properties, test.get("command", []))
    return tests


def line_of(name, properties, command):
    """A test's line in the list: its name, then what changes its verdict."""
    fields = [name]
    for key in VERDICT:
        if key in properties:
            value = properties[key]
            if isinstance(value, list):
                value = ",".join(str(item) for item in value)
            fields.append(f"{key}={value}")
    runner = next((r for r in RUNNERS if any(str(w).endswith("/" + r) for w in command)), "")
    fields.append(f"through={pathlib.PurePath(runner).name if runner else 'nothing'}")
    return "  ".join(fields)


def listing(preset):
    tests = registered(preset)
    if not tests:
        sys.exit(f"FAIL: the preset {preset} registers no tests")
    return [line_of(name, *tests[name]) for name in sorted(tests)], tests


def without_limit(tests):
    """The tests that could run for ever: no TIMEOUT, or one of 0."""
    unlimited = []
    for name, (properties, _) in sorted(tests.items()):
        try:
            limit = float(properties.get("TIMEOUT", 0))
        except ValueError:
            limit = 0
        if limit <= 0:
            unlimited.append(name)
    return unlimited


def check(preset):
    lines, tests = listing(preset)
    failed = False
    unlimited = without_limit(tests)
    if unlimited:
        print(f"FAIL: these tests of {preset} have no time limit: {', '.join(unlimited)}")
        failed = True
    kept_file = LISTS / f"{preset}.txt"
    kept = kept_file.read_text().splitlines() if kept_file.exists() else []
    if lines != kept:
        print(f"FAIL: the tests that {preset} registers differ from {kept_file.relative_to(SOURCE)}:")
        for line in difflib.unified_diff(kept, lines, "kept", "registered", lineterm="", n=0):
            if not line.startswith("@@"):
                print(line)
        print(f"If the change is meant, write the list anew (python3 tests/registered_tests.py write {preset})")
        print("and let the review see its difference.")
        failed = True
    if failed:
        return 1
    print(f"PASSED: {preset}: {len(lines)} tests, as {kept_file.relative_to(SOURCE)} holds, each with a limit")
    return 0


def write(presets):
    LISTS.mkdir(exist_ok=True)
    for preset in presets:
        lines, tests = listing(preset)
        (LISTS / f"{preset}.txt").write_text("\n".join(lines) + "\n")
        print(f"{preset}: {len(lines)} tests written")
        unlimited = without_limit(tests)
        if unlimited:
            print(f"warning: no time limit: {', '.join(unlimited)}")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        return check(sys.argv[2])
    if len(sys.argv) >= 3 and sys.argv[1] == "write":
        return write(sys.argv[2:])
    print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
    return 2


sys.exit(main())
