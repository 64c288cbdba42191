#!/usr/bin/env python3
"""Writes the web page: page.html with the notices, the style, the two
programs' modules, their WebAssembly (base64) and the page's script inlined,
and a Content-Security-Policy that allows exactly those inline scripts and the
style, by their SHA-256, and nothing from anywhere else.

Usage: make_page.py OUTPUT.html VERSION WEB_DIR ZKRESET.js ZKRESET.wasm ZKCFG.js ZKCFG.wasm
"""
import base64
import hashlib
import os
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


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    output, version, web_dir, reset_js, reset_wasm, config_js, config_wasm = sys.argv[1:]
    style = read_text(os.path.join(web_dir, "page.css"))
    with open(reset_wasm, "rb") as reset, open(config_wasm, "rb") as config:
        programs = ("const ZK_WASM = {\n"
                    f'  zkreset: "{base64.b64encode(reset.read()).decode("ascii")}",\n'
                    f'  zkcfg: "{base64.b64encode(config.read()).decode("ascii")}",\n'
                    "};\n")
    scripts = [read_script(reset_js), read_script(config_js), programs,
               read_script(os.path.join(web_dir, "page.js"))]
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
