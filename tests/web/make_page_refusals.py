#!/usr/bin/env python3
"""What web/make_page.py refuses to inline: a script that holds the end of
its script element (in any letter case), or a NUL byte, which the HTML
parser replaces; and what it passes.

Usage: make_page_refusals.py WEB_DIR
"""
import runpy
import sys


def refused(refuse_in_script, text):
    try:
        refuse_in_script("a script", text)
    except SystemExit as stop:
        return str(stop)
    return None


def main():
    # Its functions, without running its main: run_path names it otherwise.
    refuse_in_script = runpy.run_path(f"{sys.argv[1]}/make_page.py")["refuse_in_script"]
    for text, why in (("let a = '</script>';", "</script"), ("x = '</SCRIPT '", "</script"),
                      ("let a = '\0';", "NUL")):
        said = refused(refuse_in_script, text)
        if said is None or why not in said:
            print(f"FAIL: make_page.py inlined {text!r}, or refused it saying {said!r}")
            sys.exit(1)
    for text in ("let a = '<\\/script>';", "const s = 'script';"):
        if refused(refuse_in_script, text) is not None:
            print(f"FAIL: make_page.py refused {text!r}")
            sys.exit(1)
    print("PASSED: make_page.py refuses a script that holds </script or a NUL byte, and no other")


main()
