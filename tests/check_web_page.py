#!/usr/bin/python3
"""Drives the web page in headless Chromium, as a player would, and holds
what it does against the default build's programs on the same files.

Through the file chooser, on the page opened from disk (file://): the
sample game reset, a refusal, lower-case names, names that match by case
twice, a missing map, and the settings from no ZK.CFG, from one whose
graphics byte is 1 and from one of the wrong size. Through the folder, on
the page served from 127.0.0.1, with the Origin Private File System's
folder given where the picker's dialog would answer: a reset written in
place, a refusal and a failure that write nothing, and a save. The file
chooser's cases again in Debian's Firefox ESR, which has no folder picker,
driven over WebDriver BiDi by puppeteer-core (firefox/drive_page.mjs).
Throughout, no request leaves the page and the policy blocks nothing.

Usage: check_web_page.py PAGE.html NATIVE_BUILD_DIR
Needs Debian's chromium, chromium-driver, python3-selenium and firefox-esr,
and puppeteer-core installed by npm ci in tests/firefox.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

TIME_LIMIT = 120  # seconds, for any one wait
# The switches, in the order of their numbers on zkcfg's menu.
SWITCHES = ["midi-music", "autosave", "frame-limiter"]


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def cannot_check(message):
    if os.environ.get("CI") == "true":
        fail(message)
    print(f"SKIPPED: {message}")
    sys.exit(77)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    cannot_check("python3-selenium is not installed")


def wait_until(what, condition):
    deadline = time.monotonic() + TIME_LIMIT
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"the page never showed {what}")
        time.sleep(0.05)


class Native:
    """The default build's programs, run on copies of files in a scratch folder."""

    def __init__(self, build):
        self.programs = {name: os.path.join(build, folder, name)
                         for name, folder in (("zkreset", "reset"), ("zkcfg", "config"))}
        self.sample_maker = os.path.join(build, "sample", "make_sample_game")
        for path in [*self.programs.values(), self.sample_maker]:
            if not os.access(path, os.X_OK):
                cannot_check(f"{path} is not built: build the default preset first")

    def sample_game(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([self.sample_maker, folder], check=True, stdout=subprocess.DEVNULL,
                           timeout=TIME_LIMIT)
            return read_folder(folder)

    def run(self, program, args, answers, files):
        with tempfile.TemporaryDirectory() as folder:
            write_folder(folder, files)
            done = subprocess.run([self.programs[program], *args], cwd=folder,
                                  input=answers.encode(), capture_output=True,
                                  timeout=TIME_LIMIT)
            return {"status": done.returncode, "output": done.stdout.decode(),
                    "errors": done.stderr.decode(), "files": read_folder(folder)}


def read_folder(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as file:
            files[name] = file.read()
    return files


def write_folder(folder, files):
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(content)


def changed_files(before, after):
    return {name: content for name, content in after.items() if before.get(name) != content}


class Page:
    """One headless Chromium on the page, with its downloads in a folder."""

    def __init__(self, url, downloads):
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ("--headless=new", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1280,1000"):
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium will not start as root without it
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
            "profile.default_content_setting_values.automatic_downloads": 1,
        })
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        service = Service(executable_path=shutil.which("chromedriver")
                                          or "/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(options=options, service=service)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": downloads})
        self.url = url
        self.downloads = downloads
        self.requests = []
        self.console = []
        self.driver.get(url)

    def close(self):
        self.collect_logs()
        self.driver.quit()

    def collect_logs(self):
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])
        self.console += [entry["message"] for entry in self.driver.get_log("browser")]

    def reload(self):
        self.driver.get(self.url)

    def by_id(self, name):
        return self.driver.find_element(By.ID, name)

    def log(self):
        return self.by_id("log").text

    def choose_files(self, folder, names):
        self.by_id("choose-files").send_keys("\n".join(os.path.join(folder, name)
                                                      for name in names))
        wait_until("the chosen files", lambda: self.by_id("chosen").text != "No files chosen yet.")

    def settings(self):
        return tuple(self.by_id(name).is_selected() for name in SWITCHES)

    def outcomes(self):
        """How many outcome lines the log holds: one for each run, and one
        where zkcfg could not read the settings."""
        return len(self.driver.find_elements(By.CSS_SELECTOR, "#log .outcome"))

    def click_and_wait(self, button):
        """Clicks and waits for the run's outcome line in the log."""
        before = self.outcomes()
        self.by_id(button).click()
        wait_until(f"the outcome of {button}", lambda: self.outcomes() > before)

    def download_links(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#download-links a")

    def download_all(self):
        """Clicks each download link in turn and returns the files, by name."""
        files = {}
        for link in self.download_links():
            name = link.get_attribute("download")
            path = os.path.join(self.downloads, name)
            link.click()
            wait_until(f"the download of {name}", lambda: os.path.exists(path) and not any(
                entry.endswith(".crdownload") for entry in os.listdir(self.downloads)))
            with open(path, "rb") as file:
                files[name] = file.read()
            os.remove(path)
        return files


def log_shows(log, printed):
    """The program's lines stand in the log as they are, in order."""
    return printed.rstrip("\n") in log


def as_in_a_terminal(output, answers):
    """zkcfg's output with each answer after its prompt, as a terminal
    shows what is typed there."""
    pieces = output.split("option: ")
    lines = answers.splitlines(keepends=True)
    shown = pieces[0]
    for index, piece in enumerate(pieces[1:]):
        shown += "option: " + (lines[index] if index < len(lines) else "") + piece
    return shown


# A case through the file chooser: the files chosen, then action: "reset"
# (Reset the game), "save" (Save settings, after clicking the switches
# named) or "load" (nothing more). shown is what the switches must show
# once the files are chosen, None where zkcfg cannot read ZK.CFG.
def chooser_case(name, files, action, switches=(), shown=None):
    return {"name": name, "files": files, "action": action, "switches": list(switches),
            "shown": shown}


def perform_in_chromium(page, case, folder):
    """Does a case in Chromium; returns what the page then shows and offers,
    as drive_page.mjs does in Firefox."""
    page.reload()
    page.choose_files(folder, sorted(case["files"]))
    wait_until("the settings, or zkcfg's report",
               lambda: page.by_id("save").is_enabled() or page.outcomes() > 0)
    shown = list(page.settings())
    save_enabled = page.by_id("save").is_enabled()
    if case["action"] != "load":
        for element in case["switches"]:
            page.by_id(element).click()
        page.click_and_wait(case["action"])
    return {"log": page.log(), "shown": shown, "save_enabled": save_enabled,
            "downloads": page.download_all()}


def zkcfg_answers(switches):
    """The menu answers that click the switches named, then 4."""
    return "".join(f"{SWITCHES.index(element) + 1}\n" for element in switches) + "4\n"


def judge_chooser_case(browser, native, case, result):
    """Holds what the page did in a case against the native programs."""
    name, files = f"{browser}, file chooser, {case['name']}", case["files"]
    if case["action"] == "reset":
        expected = native.run("zkreset", ["-d"], "", files)
    elif case["action"] == "save":
        answers = zkcfg_answers(case["switches"])
        expected = native.run("zkcfg", [], answers, files)
        expected["output"] = as_in_a_terminal(expected["output"], answers)
    else:
        expected = native.run("zkcfg", [], "5\n", files)
    printed = expected["output"] + expected["errors"]
    if case["action"] != "load" and not log_shows(result["log"], printed):
        fail(f"{name}: the log shows\n{result['log']}\nnot the program's\n{printed}")
    if case["shown"] is None:
        if result["save_enabled"] or not log_shows(result["log"], expected["errors"]):
            fail(f"{name}: zkcfg's report should stand in the log, and nothing be saved")
    elif tuple(result["shown"]) != case["shown"]:
        fail(f"{name}: the switches show {result['shown']}, expected {case['shown']}")
    wanted = changed_files(files, expected["files"]) if case["action"] != "load" else {}
    if expected["status"] != 0:
        wanted = {}
    if result["downloads"] != wanted:
        fail(f"{name}: the page offered {sorted(result['downloads'])}, the program changed "
             f"{sorted(wanted)} (or their bytes differ)")
    print(f"{name}: as the program does: passed")


def run_chooser_cases(browser, cases, perform, native):
    folders = []
    try:
        for case in cases:
            folders.append(tempfile.mkdtemp())
            write_folder(folders[-1], case["files"])
        for case, result in zip(cases, perform(cases, folders)):
            judge_chooser_case(browser, native, case, result)
    finally:
        for folder in folders:
            shutil.rmtree(folder)


def perform_in_firefox(page_path, downloads):
    """Runs the cases in Firefox ESR through drive_page.mjs; returns a
    function that does so, and the list that its requests are added to."""
    driver = os.path.join(os.path.dirname(os.path.abspath(__file__)), "firefox")
    if not os.path.isdir(os.path.join(driver, "node_modules", "puppeteer-core")):
        cannot_check(f"puppeteer-core is not installed: npm ci --prefix {driver}")
    if not shutil.which("node") or not os.access("/usr/bin/firefox-esr", os.X_OK):
        cannot_check("node and Debian's firefox-esr are needed for the Firefox cases")
    requests = []

    def perform(cases, folders):
        with tempfile.TemporaryDirectory() as work:
            plan = [{"folder": folder, "names": sorted(case["files"]), "action": case["action"],
                     "switches": case["switches"]} for case, folder in zip(cases, folders)]
            with open(os.path.join(work, "plan.json"), "w") as file:
                json.dump(plan, file)
            subprocess.run(["node", os.path.join(driver, "drive_page.mjs"), "file://" + page_path,
                            os.path.join(work, "plan.json"), os.path.join(work, "results.json"),
                            downloads], check=True, timeout=20 * TIME_LIMIT)
            with open(os.path.join(work, "results.json")) as file:
                found = json.load(file)
        requests.extend(found["requests"])
        for result in found["results"]:
            if result["violations"]:
                fail(f"firefox: the page's policy blocked {result['violations']}")
            result["downloads"] = {name: base64.b64decode(text)
                                   for name, text in result["downloads"].items()}
        return found["results"]

    return perform, requests


# Every control, by the name that a screen reader gives it.
CONTROLS = {"choose-folder": "Choose the game folder", "choose-files": "Choose the game files",
            "reset": "Reset the game", "midi-music": "MIDI music", "autosave": "Autosave",
            "frame-limiter": "Frame limiter", "save": "Save settings"}


def check_accessible_names(page):
    for control, name in CONTROLS.items():
        found = page.by_id(control).accessible_name
        if found != name:
            fail(f"the control {control} is named \"{found}\" to a screen reader, not \"{name}\"")
    if page.by_id("log").aria_role != "log":
        fail("the programs' lines are not in an element with the role log")
    print("every control has its accessible name, and the lines the role log: passed")


def serve(folder):
    """Serves folder on 127.0.0.1 in a thread; returns the server."""
    class QuietHandler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *arguments):
            pass

    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# In the page: the Origin Private File System's folder "game", emptied and
# filled with the files given (base64), stands in for the folder that the
# picker's dialog would give.
FILL_FOLDER = """
const [files, done] = arguments;
(async () => {
  const root = await navigator.storage.getDirectory();
  await root.removeEntry("game", { recursive: true }).catch(() => {});
  const folder = await root.getDirectoryHandle("game", { create: true });
  for (const [name, text] of Object.entries(files)) {
    const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
    await writable.write(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
    await writable.close();
  }
  window.showDirectoryPicker = async () => folder;
  done(true);
})().catch((error) => done(String(error)));
"""

READ_FOLDER = """
const done = arguments[0];
(async () => {
  const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle("game");
  const files = {};
  for await (const [name, handle] of folder.entries()) {
    const file = await handle.getFile();
    const bytes = new Uint8Array(await file.arrayBuffer());
    files[name] = [btoa(String.fromCharCode(...bytes)), file.lastModified];
  }
  done(files);
})().catch((error) => done(String(error)));
"""


def folder_files(page):
    found = page.driver.execute_async_script(READ_FOLDER)
    if isinstance(found, str):
        fail(f"the page could not read its folder: {found}")
    return {name: (base64.b64decode(text), modified) for name, (text, modified) in found.items()}


def check_folder_run(page, native, name, files, button, switches=()):
    page.reload()
    encoded = {file: base64.b64encode(content).decode() for file, content in files.items()}
    filled = page.driver.execute_async_script(FILL_FOLDER, encoded)
    if filled is not True:
        fail(f"{name}: the folder could not be filled: {filled}")
    before = folder_files(page)
    time.sleep(0.01)  # so that a write would change lastModified
    page.by_id("choose-folder").click()
    wait_until("the folder's files", lambda: page.by_id("chosen").text.startswith("From the folder"))
    if button == "reset":
        expected = native.run("zkreset", ["-d"], "", files)
    else:
        wait_until("the settings", lambda: page.by_id("save").is_enabled())
        for element in switches:
            page.by_id(element).click()
        answers = zkcfg_answers(switches)
        expected = native.run("zkcfg", [], answers, files)
        expected["output"] = as_in_a_terminal(expected["output"], answers)
    page.click_and_wait(button)
    if not log_shows(page.log(), expected["output"] + expected["errors"]):
        fail(f"folder, {name}: the log shows\n{page.log()}")
    after = folder_files(page)
    if {file: content for file, (content, _) in after.items()} != expected["files"]:
        fail(f"folder, {name}: the folder holds other bytes than the native run leaves")
    written = {file for file in after if before.get(file) != after[file]}
    if expected["status"] != 0 or not changed_files(files, expected["files"]):
        if written:
            fail(f"folder, {name}: the page wrote {sorted(written)} though nothing changed")
    print(f"folder, {name}: in place, as the native run: passed")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page_path = os.path.abspath(sys.argv[1])
    native = Native(os.path.abspath(sys.argv[2]))
    for tool in ("chromium", "chromedriver"):
        if not shutil.which(tool):
            cannot_check(f"{tool} is not installed")
    sample = native.sample_game()
    party_formed = dict(sample, **{"PARTY.ZKD": sample["PARTY.ZKD"][:7] + b"\x04" +
                                   sample["PARTY.ZKD"][8:]})
    no_settings = {name: content for name, content in sample.items() if name != "ZK.CFG"}
    defaults = (True, False, True)
    cases = [
        chooser_case("the sample game", sample, "reset", shown=defaults),
        chooser_case("a party formed", party_formed, "reset", shown=defaults),
        chooser_case("lower-case names",
                     {name.lower(): content for name, content in no_settings.items()},
                     "reset", shown=defaults),
        chooser_case("two names for the party file, neither exact",
                     {"Party.zkd": sample["PARTY.ZKD"], "party.zkd": sample["PARTY.ZKD"],
                      "KORVALD.ZKD": sample["KORVALD.ZKD"]}, "reset", shown=defaults),
        chooser_case("no map", {"PARTY.ZKD": sample["PARTY.ZKD"]}, "reset", shown=defaults),
        chooser_case("no ZK.CFG", no_settings, "save", ["autosave"], shown=defaults),
        chooser_case("a graphics byte of 1", dict(no_settings, **{"ZK.CFG": b"\x00\x00\x01\x01"}),
                     "save", ["midi-music"], shown=(False, False, True)),
        chooser_case("a ZK.CFG of 5 bytes",
                     dict(no_settings, **{"ZK.CFG": b"\x01\x00\x01\x00\x00"}), "load"),
    ]
    downloads = tempfile.mkdtemp()
    served = tempfile.mkdtemp()
    pages = []
    try:
        page = Page("file://" + page_path, downloads)
        pages.append(page)
        check_accessible_names(page)
        run_chooser_cases("chromium", cases, lambda cases, folders: [
            perform_in_chromium(page, case, folder) for case, folder in zip(cases, folders)],
            native)

        shutil.copy(page_path, os.path.join(served, "page.html"))
        server = serve(served)
        page = Page(f"http://127.0.0.1:{server.server_port}/page.html", downloads)
        pages.append(page)
        check_folder_run(page, native, "the sample game reset", sample, "reset")
        check_folder_run(page, native, "a party formed", party_formed, "reset")
        check_folder_run(page, native, "no map", {"PARTY.ZKD": sample["PARTY.ZKD"]}, "reset")
        check_folder_run(page, native, "a save that makes ZK.CFG", no_settings, "save",
                         ["autosave"])
    finally:
        for page in pages:
            page.close()
        served_requests = [url for page in pages for url in page.requests]
        shutil.rmtree(served)

    # Firefox has no folder picker: the file chooser's cases alone.
    try:
        perform, firefox_requests = perform_in_firefox(page_path, downloads)
        run_chooser_cases("firefox", cases, perform, native)
    finally:
        shutil.rmtree(downloads)

    # Nothing but the page itself was asked for. blob: links are the page's
    # own downloads, and data: is no request that leaves the computer (Firefox
    # loads a built-in font so).
    origins = ("file://" + page_path, "http://127.0.0.1:", "blob:", "data:")
    strangers = [url for url in served_requests + firefox_requests if not url.startswith(origins)]
    if strangers:
        fail(f"the page made requests: {strangers}")
    blocked = [line for page in pages for line in page.console if "Content Security Policy" in line]
    if blocked:
        fail(f"the page's policy blocked something: {blocked}")
    print("no request left the page, and its policy blocked nothing: passed")


main()
