#!/usr/bin/env python3
"""No test source has a statement after a return in the same block.

A `return;` left before a test's assertions makes the test pass without
checking anything, and compilers do not warn of it: the assertions that
follow are macros, whose code they never call unreachable. In a braced
style a return is always the last statement of its block, so anything but
the block's closing brace (or the next case of a switch) after one is dead.

Usage: check_test_sources.py FOLDER  (every .cpp file in it)
"""
import pathlib
import re
import sys

# Comments, string and character literals (raw strings first), and
# preprocessor lines: none of them is code to look at.
NOT_CODE = re.compile(
    r'R"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)"'
    r'|"(?:\\.|[^"\\\n])*"'
    r"|'(?:\\.|[^'\\\n])*'"
    r"|//[^\n]*"
    r"|/\*.*?\*/"
    r"|^[ \t]*#[^\n]*",
    re.S | re.M,
)
RETURN = re.compile(r"\breturn\b")
OPENING = {"(": ")", "[": "]", "{": "}"}


def blank(match):
    """The match as blanks, its line ends kept, so that lines still count.
    An #else or #elif ends a block as a closing brace does: what follows it
    is another branch, not code after the return before it."""
    blanks = re.sub(r"[^\n]", " ", match.group(0))
    if re.match(r"\s*#\s*(else|elif)\b", match.group(0)):
        return "}" + blanks[1:]
    return blanks


def end_of_statement(code, start):
    """The index just past the semicolon that ends the statement at start."""
    closing = []
    for index in range(start, len(code)):
        char = code[index]
        if char in OPENING:
            closing.append(OPENING[char])
        elif closing and char == closing[-1]:
            closing.pop()
        elif char == ";" and not closing:
            return index + 1
    return len(code)


def dead_statements(code):
    """The line of each statement that follows a return in its block."""
    for found in RETURN.finditer(code):
        before = code[: found.start()].rstrip()
        # Only a return that starts a statement of a block: one after an
        # unbraced if or else is not the block's last statement.
        if before and before[-1] not in ";{}:":
            continue
        after = code[end_of_statement(code, found.end()) :].lstrip()
        if after and not after.startswith("}") and not re.match(r"(case|default)\b", after):
            yield code.count("\n", 0, len(code) - len(after)) + 1


def main():
    folder = pathlib.Path(sys.argv[1])
    sources = sorted(folder.glob("*.cpp"))
    if not sources:
        print(f"FAIL: no .cpp file in {folder}")
        return 1
    findings = []
    for source in sources:
        code = NOT_CODE.sub(blank, source.read_text())
        findings += [f"{source}:{line}: a statement after a return" for line in dead_statements(code)]
    if findings:
        print("\n".join(findings))
        print("FAIL: code after a return never runs; a test's assertions there check nothing")
        return 1
    print(f"PASSED: {len(sources)} test sources, no statement after a return")
    return 0


sys.exit(main())
