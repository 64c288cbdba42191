#!/usr/bin/env python3
"""What web/make_page.py refuses to inline: a script that holds the end of
its script element (in any letter case), or a NUL byte, which the HTML
parser replaces; and what it passes.

Usage: make_page_refusals.py WEB_DIR
"""
import importlib.util
import sys


def load(web_dir):
    spec = importlib.util.spec_from_file_location("make_page", f"{web_dir}/make_page.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def refused(make_page, text):
    try:
        make_page.refuse_in_script("a script", text)
    except SystemExit as stop:
        return str(stop)
    return None


def main():
    make_page = load(sys.argv[1])
    for text, why in (("let a = '</script>';", "</script"), ("x = '</SCRIPT '", "</script"),
                      ("let a = '\0';", "NUL")):
        said = refused(make_page, text)
        if said is None or why not in said:
            print(f"FAIL: make_page.py inlined {text!r}, or refused it saying {said!r}")
            sys.exit(1)
    for text in ("let a = '<\\/script>';", "const s = 'script';"):
        if refused(make_page, text) is not None:
            print(f"FAIL: make_page.py refused {text!r}")
            sys.exit(1)
    print("PASSED: make_page.py refuses a script that holds </script or a NUL byte, and no other")


main()
