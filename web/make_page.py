#!/usr/bin/env python3
"""Writes the web page: page.html with the notices, the style (minified by
esbuild), the module
that holds both programs (WebAssembly for WASI, in gzip's format made by
zopfli, in base64) and the page's own scripts, bundled from page.js and its imports
(the WASI shim among them) and minified by esbuild, all inlined, and a
Content-Security-Policy that allows exactly those inline scripts and the
style, by their SHA-256, and nothing from anywhere else.

Usage: make_page.py OUTPUT.html VERSION WEB_DIR MODULE.wasm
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


def refuse_in_script(where, text):
    """Refuses what an inline script must not hold: the end of its script
    element, or a NUL byte, which the HTML parser replaces."""
    if "</script" in text.lower():
        sys.exit(f"make_page.py: {where} holds </script and cannot be inlined")
    if "\0" in text:
        sys.exit(f"make_page.py: {where} holds a NUL byte, which the page cannot carry")
    return text


# The oldest browsers the page serves, for DecompressionStream.
BROWSERS = "chrome97,firefox113,safari16.4"


def page_style(web_dir):
    """The page's style as the page carries it: minified by esbuild."""
    return subprocess.run(
        ["esbuild", os.path.join(web_dir, "page.css"), "--minify", f"--target={BROWSERS}",
         "--log-level=warning"],
        check=True, stdout=subprocess.PIPE).stdout.decode("utf-8").strip()


def page_scripts(web_dir):
    """The page's own scripts as the page carries them: page.js and what it
    imports, in one script, without comments and minified."""
    bundled = subprocess.run(
        ["esbuild", os.path.join(web_dir, "page.js"), "--bundle", "--format=iife", "--minify",
         "--legal-comments=none", "--charset=utf8", f"--target={BROWSERS}", "--log-level=warning"],
        check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
    return refuse_in_script("the bundle of page.js", bundled)


def page_template(web_dir):
    """page.html without the indentation of its lines: it is there for the
    file's reader, HTML collapses it (no pre of the page spans lines), and
    the page has a size limit."""
    lines = read_text(os.path.join(web_dir, "page.html")).split("\n")
    return "\n".join(line.lstrip(" ") for line in lines)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    output, version, web_dir, module_wasm = sys.argv[1:]
    style = page_style(web_dir)
    # gzip's format, made by zopfli, about 6 % smaller than gzip -9 makes
    # it, without a name or a time in its header: the same module gives the
    # same bytes. The page inflates it with DecompressionStream.
    compressed = subprocess.run(["zopfli", "-c", module_wasm], check=True,
                                stdout=subprocess.PIPE).stdout
    program = f'const ZK_WASM_GZIP = "{base64.b64encode(compressed).decode("ascii")}";\n'
    # The module first: the page's own script runs it.
    scripts = [program, page_scripts(web_dir)]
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
    page = page_template(web_dir)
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


if __name__ == "__main__":
    main()
