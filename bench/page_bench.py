#!/usr/bin/python3
"""Measures web pages side by side in headless Chromium: for each page, its
size in bytes, the time from opening it to its controls being ready (the
load event's end, when its scripts have run and its buttons listen), the
time of its first reset of the sample game, from the click on Reset to the
outcome in the log (the module compiled, the program run), and the same
for the sample game with a party file as large as the page takes, with the
longest task that held the page meanwhile (a page that answers no key or
click for as long). The pages take turns in every round, so that a busy
machine slows them alike; each time is the median of the rounds, with the
per-round ratio of each page to the first. With --lighthouse, each page is
also served from 127.0.0.1 and audited for performance by Lighthouse, the
pages in turns too: its score, first contentful paint and total blocking
time, medians of the rounds (Lighthouse's performance is a time; the page's
test holds its other scores).

Each page's size is also given by part: the programs' module, the
JavaScript that runs it, the page's own scripts, the notices, and the rest.

Usage: bench/page_bench.py NATIVE_BUILD_DIR PAGE.html [PAGE.html ...] [--runs N] [--lighthouse]
The native build's make_sample_game makes the game. Needs Debian's
chromium, chromium-driver and python3-selenium; --lighthouse, Lighthouse
installed by npm ci in tests/web.
"""
import argparse
import functools
import http.server
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

TIME_LIMIT = 60  # seconds, for any one wait

READY = """
const entry = performance.getEntriesByType("navigation")[0];
return entry.loadEventEnd > 0 ? entry.loadEventEnd : null;
"""

# The longest task that holds the page from now on, in milliseconds (tasks
# of 50 ms or more are reported).
WATCH_LONG_TASKS = """
window.zkLongest = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    window.zkLongest = Math.max(window.zkLongest, entry.duration);
  }
}).observe({ type: "longtask" });
"""

# Read once every task queued so far, the observer's included, has run.
LONGEST_TASK = """
const done = arguments[0];
setTimeout(() => done(window.zkLongest), 0);
"""


def start_chromium():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1280,900"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(options=options, service=service)


def wait_for(condition):
    deadline = time.monotonic() + TIME_LIMIT
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit("page_bench.py: the page never got there")
        time.sleep(0.005)


def page_file_limit(page):
    """The largest game file that the page takes, or None: as a page whose
    scripts are not minified says, or else as web/names.js says (a page
    bundled by esbuild carries it as a number without a name)."""
    with open(page, encoding="utf-8") as file:
        found = re.search(r"const PAGE_FILE_LIMIT = ([0-9 *]+);", file.read())
    if not found:
        names = os.path.join(os.path.dirname(__file__), "..", "web", "names.js")
        with open(names, encoding="utf-8") as file:
            found = re.search(r"export const PAGE_FILE_LIMIT = ([0-9 *]+);", file.read())
    if not found:
        return None
    limit = 1
    for factor in found.group(1).split("*"):
        limit *= int(factor)
    return limit


def page_parts(page):
    """A page's size by part, in bytes: the programs' module (WebAssembly,
    gzip in base64), the JavaScript that runs it (Emscripten's runtime, or
    the page's own WASI shim, minified alone by esbuild, whose share of the
    page's scripts this is), the page's own scripts, the notices (an HTML
    comment), and the rest: HTML, style and policy."""
    with open(page, encoding="utf-8") as file:
        text = file.read()
    size = lambda part: len(part.encode("utf-8"))
    scripts = re.findall(r"<script>(.*?)</script>", text, re.S)
    module = sum(size(script) for script in scripts if script.startswith("const ZK_WASM_GZIP"))
    runtime = sum(size(script) for script in scripts
                  if "ZkTools" in script[:2000] and not script.startswith("const ZK_WASM_GZIP"))
    own = sum(size(script) for script in scripts) - module - runtime
    if runtime == 0 and "wasi_snapshot_preview1" in text:
        shim = os.path.join(os.path.dirname(__file__), "..", "web", "wasi.js")
        runtime = size(subprocess.run(["esbuild", shim, "--minify", "--format=esm"], check=True,
                                      stdout=subprocess.PIPE, text=True).stdout)
        own -= runtime
    notices = sum(size(comment) for comment in re.findall(r"<!--.*?-->", text, re.S))
    rest = size(text) - module - runtime - own - notices
    return {"module": module, "runtime or shim": runtime, "the page's scripts": own,
            "notices": notices, "HTML, style and policy": rest}


def measure(driver, page, game):
    """One round on one page and game: milliseconds to ready, to the first
    reset, and of the longest task meanwhile."""
    # A fresh document each round: nothing compiled is kept from before.
    driver.get("about:blank")
    driver.get("file://" + page)
    ready = wait_for(lambda: driver.execute_script(READY))
    driver.find_element(By.ID, "choose-files").send_keys(
        "\n".join(os.path.join(game, name) for name in sorted(os.listdir(game))))
    wait_for(lambda: driver.find_element(By.ID, "reset").is_enabled())
    driver.execute_script(WATCH_LONG_TASKS)
    started = driver.execute_script("return performance.now()")
    driver.find_element(By.ID, "reset").click()
    wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "#log .outcome"))
    # The outcome line's time, as the page itself saw it, is within one poll.
    reset = driver.execute_script("return performance.now()") - started
    if "Reset done" not in driver.find_element(By.ID, "reset-status").text and \
            "reset is made" not in driver.find_element(By.ID, "reset-status").text:
        raise SystemExit("page_bench.py: the reset did not complete: "
                         + driver.find_element(By.ID, "reset-status").text)
    return ready, reset, driver.execute_async_script(LONGEST_TASK)


LIGHTHOUSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web",
                          "node_modules", ".bin", "lighthouse")


def serve(folder):
    """Serves folder on 127.0.0.1 in a thread; returns the server."""
    class QuietHandler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def audit(url):
    """Lighthouse's performance of the page at url: its score, and its first
    contentful paint and total blocking time in milliseconds."""
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "report.json")
        flags = ["--headless=new", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={work}/profile"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium will not start as root without it
        subprocess.run([LIGHTHOUSE, url, "--quiet", f"--chrome-flags={' '.join(flags)}",
                        "--only-categories=performance", "--output=json",
                        f"--output-path={report}"],
                       env=dict(os.environ, CHROME_PATH=shutil.which("chromium") or "/usr/bin/chromium"),
                       check=True, capture_output=True, timeout=300)
        with open(report) as file:
            found = json.load(file)
    audits = found["audits"]
    return (found["categories"]["performance"]["score"],
            audits["first-contentful-paint"]["numericValue"],
            audits["total-blocking-time"]["numericValue"])


def lighthouse_rounds(pages, runs):
    """Each page's median performance score, first contentful paint and total
    blocking time over the rounds, the pages in turns."""
    found = {page: [] for page in pages}
    with tempfile.TemporaryDirectory() as served:
        for index, page in enumerate(pages):
            shutil.copy(page, os.path.join(served, f"{index}.html"))
        server = serve(served)
        try:
            for _ in range(runs):
                for index, page in enumerate(pages):
                    found[page].append(audit(f"http://127.0.0.1:{server.server_port}/{index}.html"))
        finally:
            server.shutdown()
    return {page: [statistics.median(values) for values in zip(*rounds)]
            for page, rounds in found.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("pages", nargs="+")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--lighthouse", action="store_true")
    arguments = parser.parse_args()
    pages = [os.path.abspath(page) for page in arguments.pages]
    limits = [limit for limit in map(page_file_limit, pages) if limit]
    if not limits:
        raise SystemExit("page_bench.py: no page says how large a file it takes")
    limit = min(limits)
    measures = ("ready", "reset", "at the limit", "longest task")
    times = {page: {what: [] for what in measures} for page in pages}
    driver = start_chromium()
    with tempfile.TemporaryDirectory() as game, tempfile.TemporaryDirectory() as large:
        for folder in (game, large):
            subprocess.run([os.path.join(arguments.build, "sample", "make_sample_game"), folder],
                           check=True, stdout=subprocess.DEVNULL)
        # The party file at the limit: no party formed, every byte to clear.
        with open(os.path.join(large, "PARTY.ZKD"), "wb") as party:
            party.truncate(limit)
        try:
            for page in pages:  # a warm-up round, not counted
                measure(driver, page, game)
            for _ in range(arguments.runs):
                for page in pages:
                    ready, reset, _ = measure(driver, page, game)
                    _, at_limit, longest = measure(driver, page, large)
                    for what, value in zip(measures, (ready, reset, at_limit, longest)):
                        times[page][what].append(value)
        finally:
            driver.quit()
    first = pages[0]
    print(f"{arguments.runs} rounds, medians; ratios are medians of the per-round "
          f"ratios to {os.path.basename(first)}; the party file at the limit "
          f"{limit:,} bytes")
    for page in pages:
        parts = "; ".join(f"{what} {size:,}" for what, size in page_parts(page).items())
        print(f"{os.path.basename(page)}, by part: {parts}")
    for page in pages:
        line = f"{os.path.basename(page)}: {os.path.getsize(page):,} bytes"
        for what in measures:
            median = statistics.median(times[page][what])
            ratio = statistics.median(mine / theirs if theirs else 1.0 for mine, theirs
                                      in zip(times[page][what], times[first][what]))
            line += f"; {what} {median:.0f} ms (x{ratio:.2f})"
        print(line)
    if arguments.lighthouse:
        print(f"Lighthouse performance, {arguments.runs} rounds, medians")
        for page, (score, paint, blocking) in lighthouse_rounds(pages, arguments.runs).items():
            print(f"{os.path.basename(page)}: score {score:.2f}; first contentful paint "
                  f"{paint:.0f} ms; total blocking time {blocking:.0f} ms")


main()
