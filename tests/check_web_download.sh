#!/usr/bin/env bash
# Checks the web page that the release in ZK_RELEASE_DIR holds: one file of
# at most 64 KiB, with one WebAssembly module for both programs, whose
# Content-Security-Policy allows no network at all, no
# script but its own inline ones (by hash), no style but its own (by hash)
# and no eval beyond WebAssembly's.
# Usage: check_web_download.sh SOURCE_DIR
set -euo pipefail

source_dir=$(cd "$1" && pwd)
source "$(dirname "$0")/check_support.sh"
page=$(release_download "zktools-$(project_version "$source_dir")-web.html")

size=$(stat -c %s "$page")
[ "$size" -le 65536 ] || fail "the page is $size bytes, more than 65,536"
# The programs' module, gzip in base64, is one script's one constant.
modules=$(grep -o 'const ZK_WASM_GZIP = "H4sI' "$page" | wc -l)
[ "$modules" -eq 1 ] || fail "the page holds $modules WebAssembly modules, not one"

policy=$(sed -n 's/.*<meta http-equiv="Content-Security-Policy" content="\([^"]*\)".*/\1/p' "$page")
[ "$(grep -c 'http-equiv="Content-Security-Policy"' "$page")" -eq 1 ] ||
    fail "the page should carry exactly one Content-Security-Policy"
# default-src 'none' covers connect-src, images, fonts, frames and the rest;
# none of them may be named, and scripts and style come by hash alone.
for directive in "default-src 'none'" "base-uri 'none'" "form-action 'none'"; do
    grep -qF "$directive" <<<"$policy" || fail "the policy lacks $directive: $policy"
done
for source in connect-src img-src font-src frame-src media-src worker-src "'unsafe-inline'" \
    "'unsafe-eval'" "http:" "https:" "data:" "blob:" "*"; do
    ! grep -qF -- "$source" <<<"$policy" || fail "the policy allows $source: $policy"
done
scripts=$(grep -o "script-src [^;]*" <<<"$policy")
[ "$(grep -o "'sha256-[A-Za-z0-9+/=]*'" <<<"$scripts" | wc -l)" -eq "$(grep -c '<script>' "$page")" ] ||
    fail "not every inline script of the page is allowed by its hash: $scripts"
[ "$(sed "s/'sha256-[A-Za-z0-9+\/=]*'//g" <<<"$scripts" | tr -s ' ')" = "script-src 'wasm-unsafe-eval'" ] ||
    fail "scripts may come from elsewhere: $scripts"
# The style is allowed by its own hash, and nothing else is.
style_hash=$(sed -n '/<style>/,/<\/style>/p' "$page" | python3 -c '
import base64, hashlib, re, sys
style = re.search(r"<style>(.*?)</style>", sys.stdin.read(), re.S).group(1)
print(base64.b64encode(hashlib.sha256(style.encode()).digest()).decode())')
styles=$(grep -o "style-src [^;]*" <<<"$policy")
[ "$styles" = "style-src 'sha256-$style_hash'" ] ||
    fail "the style is not allowed by its hash alone: $styles (its hash: $style_hash)"
! grep -qE '<script[^>]* src=|<link |<img |@import|url\(' "$page" ||
    fail "the page refers to something outside itself"
passed "web page, $size bytes, its policy allowing nothing from outside"
