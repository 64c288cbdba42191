#!/usr/bin/env python3
"""Writes the web page: page.html with the notices, the style, the module
that holds both programs, its WebAssembly (compressed by gzip, in base64)
and the page's scripts inlined (without their comment lines), and a
Content-Security-Policy that allows exactly those inline scripts and the
style, by their SHA-256, and nothing from anywhere else.

Usage: make_page.py OUTPUT.html VERSION WEB_DIR MODULE.js MODULE.wasm
"""
import base64
import hashlib
import os
import subprocess
import sys


def read_text(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def source_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def read_script(path):
    """A script's text, which must not end the inline script that holds it."""
    text = read_text(path)
    if "</script" in text.lower():
        sys.exit(f"make_page.py: {path} holds </script and cannot be inlined")
    return text


def page_script(path):
    """One of the page's own scripts, as the page carries it: without the
    lines that are only a comment, which are for whoever reads the source
    (a tenth of the page). A template literal that spans lines could hold
    such a line, and so is refused."""
    lines = read_script(path).splitlines(keepends=True)
    if any(line.count("`") % 2 for line in lines):
        sys.exit(f"make_page.py: {path} has a template literal across lines")
    return "".join(line for line in lines if not line.lstrip().startswith("//"))


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    output, version, web_dir, module_js, module_wasm = sys.argv[1:]
    style = read_text(os.path.join(web_dir, "page.css"))
    # gzip itself, without a name or a time in its header: the same module
    # gives the same bytes. The page inflates it with DecompressionStream.
    compressed = subprocess.run(["gzip", "-9n", "-c", module_wasm], check=True,
                                stdout=subprocess.PIPE).stdout
    program = f'const ZK_WASM_GZIP = "{base64.b64encode(compressed).decode("ascii")}";\n'
    # The page's own, in this order: running a program, the game's files,
    # the account of them, drawing the page, and what the presses do.
    scripts = [read_script(module_js), program] + [
        page_script(os.path.join(web_dir, name))
        for name in ("run.js", "files.js", "account.js", "view.js", "page.js")]
    policy = "; ".join([
        "default-src 'none'",
        "script-src " + " ".join(source_hash(script) for script in scripts) +
        " 'wasm-unsafe-eval'",
        "style-src " + source_hash(style),
        "base-uri 'none'",
        "form-action 'none'",
    ])
    notices = read_text(os.path.join(web_dir, "notices.txt"))
    if "--" in notices:
        sys.exit("make_page.py: notices.txt may not hold -- inside an HTML comment")
    page = read_text(os.path.join(web_dir, "page.html"))
    for placeholder, value in (("@NOTICES@", notices), ("@POLICY@", policy),
                               ("@VERSION@", version),
                               ("@STYLE@", style),
                               ("@SCRIPTS@", "\n".join(f"<script>{script}</script>"
                                                       for script in scripts))):
        if page.count(placeholder) != 1 and placeholder != "@VERSION@":
            sys.exit(f"make_page.py: page.html must hold {placeholder} once")
        page = page.replace(placeholder, value)
    with open(output, "w", encoding="utf-8", newline="\n") as file:
        file.write(page)


main()
