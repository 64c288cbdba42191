#!/usr/bin/python3
"""Drives the web page in Chromium, WebKit and Firefox, as a player would,
and holds what it does against the default build's programs on the same
files.

Through the file chooser, on the page opened from disk (file://): the
sample game reset, a refusal, lower-case names, names that match by case
twice, a missing map, and the settings from no ZK.CFG, from one whose
graphics byte is 1 and from one of the wrong size. Through the folder, on
the page served from 127.0.0.1, with the Origin Private File System's
folder given where the picker's dialog would answer: a reset written in
place, a refusal and a failure that write nothing, a save, a party formed
in the folder after it was chosen, and a write whose second file fails.
Kept open as a player keeps it: a second reset and a save after it, each
file changed offered, and a chosen file changed on disk named; after each
press by the keyboard, at a desktop's and a phone's size, the outcome and
its links in view and the focus on the button; every control a tap's size;
a browser that cannot compile WebAssembly told so at once; no WCAG 2 A
or AA failure found by axe-core in either colour scheme, and Lighthouse's
scores. The file chooser's cases and the page kept open again in WebKitGTK's
MiniBrowser (Safari's engine; under Xvfb where there is no display), and
the file chooser's cases in Debian's Firefox ESR, which has no folder
picker, driven over WebDriver BiDi by puppeteer-core
(tests/web/drive_firefox.mjs).
Throughout, no request leaves the page and the policy blocks nothing, as
the page itself hears it.

Usage: check_web_page.py NATIVE_BUILD_DIR
The page is the one that the release in ZK_RELEASE_DIR holds (made by
packaging/release.sh).
Needs Debian's chromium, chromium-driver, python3-selenium,
webkit2gtk-driver, libwebkit2gtk-4.1-0, xvfb and firefox-esr, and
puppeteer-core, axe-core and lighthouse installed by npm ci in tests/web.
"""
import base64
import contextlib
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
    from selenium.webdriver.common.keys import Keys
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


def release_page():
    """The release's page, or a failure saying how to make one."""
    folder = os.environ.get("ZK_RELEASE_DIR")
    if not folder:
        fail("no release to look at: make one with packaging/release.sh DIR and set "
             "ZK_RELEASE_DIR=DIR (the test preset web-release looks in build-release)")
    pages = [name for name in os.listdir(folder) if name.endswith("-web.html")]
    if len(pages) != 1:
        fail(f"the release in {folder} holds {len(pages)} web pages, not one")
    return os.path.abspath(os.path.join(folder, pages[0]))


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


@contextlib.contextmanager
def game_folder(files):
    """A scratch folder holding the files, removed afterwards."""
    folder = tempfile.mkdtemp()
    try:
        write_folder(folder, files)
        yield folder
    finally:
        shutil.rmtree(folder)


def changed_files(before, after):
    return {name: content for name, content in after.items() if before.get(name) != content}


# Every violation of the page's policy, as the page itself hears it.
WATCH_FOR_VIOLATIONS = """
window.zkViolations = [];
document.addEventListener("securitypolicyviolation", (event) => {
  window.zkViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
});
"""


# Every page opened, for what they asked for and what their policy blocked.
OPENED_PAGES = []

# What npm ci installs in tests/web: the Firefox driver, axe-core, Lighthouse.
NPM_PACKAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web", "node_modules")

# WebKitGTK's browser for automation. It has no headless mode (the test runs
# it under Xvfb) and no window narrower than 447 pixels.
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

# WebKit's driver has no downloads folder, and the policy blocks a fetch of
# the page's own blob: links: each Blob that the page offers is kept as made.
KEEP_BLOBS = """
const createObjectURL = URL.createObjectURL;
window.zkBlobs = {};
URL.createObjectURL = (blob) => {
  const url = createObjectURL.call(URL, blob);
  window.zkBlobs[url] = blob;
  return url;
};
"""

READ_BLOB = """
const [url, done] = arguments;
const reader = new FileReader();
reader.onload = () => done(reader.result.slice(reader.result.indexOf(",") + 1));
reader.onerror = () => done(null);
reader.readAsDataURL(window.zkBlobs[url]);
"""


def start_chromium(downloads, before_page, size):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--window-size={size[0]},{size[1]}"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
        "profile.default_content_setting_values.automatic_downloads": 1,
    })
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(options=options, service=service)
    driver.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    # Heard before the page's first script runs: a request that the policy
    # blocks never reaches the network record.
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                           {"source": WATCH_FOR_VIOLATIONS + before_page})
    return driver


def start_webkit(size):
    options = webdriver.WebKitGTKOptions()
    options.binary_location = MINIBROWSER
    options.add_argument("--automation")
    driver = webdriver.WebKitGTK(executable_path=shutil.which("WebKitWebDriver")
                                 or "/usr/bin/WebKitWebDriver", options=options)
    driver.set_window_size(*size)
    return driver


class Page:
    """One browser on the page: headless Chromium, with its downloads in a
    folder, or WebKitGTK's MiniBrowser, whose downloads are read from the
    page's own Blobs. Both are driven over WebDriver by the same steps."""

    def __init__(self, url, downloads, before_page="", size=(1280, 1000), engine="chromium"):
        self.engine = engine
        if engine == "webkit":
            self.driver = start_webkit(size)
        else:
            self.driver = start_chromium(downloads, before_page, size)
        self.url = url
        self.downloads = downloads
        self.requests = []
        self.console = []
        self.violations = []
        OPENED_PAGES.append(self)
        self.open()

    def open(self):
        self.driver.get(self.url)
        if self.engine == "webkit":
            # WebKit's driver runs nothing before the page's own scripts:
            # what the page does at its start is heard by Chromium.
            self.driver.execute_script(WATCH_FOR_VIOLATIONS + KEEP_BLOBS)

    def close(self):
        self.collect_logs()
        self.driver.quit()

    def collect_violations(self):
        self.violations += self.driver.execute_script("return window.zkViolations || []")

    def collect_logs(self):
        self.collect_violations()
        if self.engine == "webkit":
            return
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])
        self.console += [entry["message"] for entry in self.driver.get_log("browser")]

    def reload(self):
        self.collect_violations()
        self.open()

    def by_id(self, name):
        return self.driver.find_element(By.ID, name)

    def log(self):
        return self.by_id("log").text

    def choose_files(self, folder, names):
        self.by_id("choose-files").send_keys("\n".join(os.path.join(folder, name)
                                                      for name in names))
        wait_until("the chosen files", lambda: self.by_id("chosen").text != "No files chosen yet.")

    def choose_game(self, folder, names):
        """Chooses the files and waits until their settings are shown."""
        self.choose_files(folder, names)
        wait_until("the settings", lambda: self.by_id("save").is_enabled())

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
        """Downloads each file offered, by name: in Chromium by clicking its
        link, in WebKit from the Blob behind it."""
        files = {}
        for link in self.download_links():
            name = link.get_attribute("download")
            if self.engine == "webkit":
                text = self.driver.execute_async_script(READ_BLOB, link.get_attribute("href"))
                if text is None:
                    fail(f"webkit: the download of {name} could not be read")
                files[name] = base64.b64decode(text)
                continue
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


def perform_over_webdriver(page, cases, folders):
    """Does the cases in Chromium or WebKit, each on its folder; returns what
    the page then shows and offers in each, as drive_firefox.mjs does in
    Firefox."""
    return [perform_case_over_webdriver(page, case, folder)
            for case, folder in zip(cases, folders)]


def perform_case_over_webdriver(page, case, folder):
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


def expected_run(native, action, files, switches=()):
    """What the native program does for a press: a reset, a save after the
    switches named (its answers shown as a terminal shows them), or for
    "load" the menu read and left."""
    if action == "reset":
        return native.run("zkreset", ["-d"], "", files)
    if action == "load":
        return native.run("zkcfg", [], "5\n", files)
    answers = zkcfg_answers(switches)
    expected = native.run("zkcfg", [], answers, files)
    expected["output"] = as_in_a_terminal(expected["output"], answers)
    return expected


def judge_chooser_case(browser, native, case, result):
    """Holds what the page did in a case against the native programs."""
    name, files = f"{browser}, file chooser, {case['name']}", case["files"]
    expected = expected_run(native, case["action"], files, case["switches"])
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
    """Runs the cases in Firefox ESR through drive_firefox.mjs; returns a
    function that does so, and the list that its requests are added to."""
    driver = os.path.dirname(NPM_PACKAGES)
    if not shutil.which("node") or not os.access("/usr/bin/firefox-esr", os.X_OK):
        cannot_check("node and Debian's firefox-esr are needed for the Firefox cases")
    requests = []

    def perform(cases, folders):
        with tempfile.TemporaryDirectory() as work:
            plan = [{"folder": folder, "names": sorted(case["files"]), "action": case["action"],
                     "switches": case["switches"]} for case, folder in zip(cases, folders)]
            with open(os.path.join(work, "plan.json"), "w") as file:
                json.dump(plan, file)
            subprocess.run(["node", os.path.join(driver, "drive_firefox.mjs"), "file://" + page_path,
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
    choose_folder(page, name, files, with_settings=button == "save")
    before = folder_files(page)
    time.sleep(0.01)  # so that a write would change lastModified
    for element in switches:
        page.by_id(element).click()
    expected = expected_run(native, button, files, switches)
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


def formed(party):
    """The party file with a party of four formed, as the game writes it."""
    return party[:7] + b"\x04" + party[8:]


def fill_folder(page, name, files):
    encoded = {file: base64.b64encode(content).decode() for file, content in files.items()}
    filled = page.driver.execute_async_script(FILL_FOLDER, encoded)
    if filled is not True:
        fail(f"{name}: the folder could not be filled: {filled}")


def choose_folder(page, name, files, with_settings=True):
    """Fills the folder, chooses it, and waits for its files to be shown and,
    with_settings, for the settings read from its ZK.CFG."""
    page.reload()
    fill_folder(page, name, files)
    page.by_id("choose-folder").click()
    wait_until("the folder's files", lambda: page.by_id("chosen").text.startswith("From the folder"))
    if with_settings:
        wait_until("the settings", lambda: page.by_id("save").is_enabled())


# Replaces one file of the folder "game" of the Origin Private File System,
# as the game would while the page stays open.
WRITE_INTO_FOLDER = """
const [name, text, done] = arguments;
(async () => {
  const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle("game");
  const writable = await (await folder.getFileHandle(name)).createWritable();
  await writable.write(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
  await writable.close();
  done(true);
})().catch((error) => done(String(error)));
"""


def check_party_formed_since_choosing(page, sample):
    """A party formed in the folder after it was chosen is refused."""
    name = "folder, a party formed after choosing"
    choose_folder(page, name, sample)
    written = page.driver.execute_async_script(
        WRITE_INTO_FOLDER, "PARTY.ZKD", base64.b64encode(formed(sample["PARTY.ZKD"])).decode())
    if written is not True:
        fail(f"{name}: could not form the party: {written}")
    page.click_and_wait("reset")
    after = {file: content for file, (content, _) in folder_files(page).items()}
    if after != dict(sample, **{"PARTY.ZKD": formed(sample["PARTY.ZKD"])}):
        fail(f"{name}: the page changed the folder")
    if "a party is formed" not in page.by_id("reset-status").text:
        fail(f"{name}: the status says \"{page.by_id('reset-status').text}\"")
    print(f"{name}: refused, the folder as it was: passed")


# Once the reset button is marked, makes the second close of a writable fail.
FAIL_SECOND_CLOSE = """
(() => {
  const close = FileSystemWritableFileStream.prototype.close;
  let closes = 0;
  FileSystemWritableFileStream.prototype.close = function () {
    if (document.getElementById("reset").dataset.zkFailSecondClose) {
      closes += 1;
    }
    if (closes === 2) {
      return Promise.reject(new DOMException("the disk is gone", "InvalidStateError"));
    }
    return close.call(this);
  };
})();
"""


def check_folder_write_failing(url, downloads, native, sample):
    """A reset whose second file cannot be closed: the first is replaced,
    the second stays as it was, and the status says which is which."""
    name = "folder, a write failing at its second file"
    page = Page(url, downloads, before_page=FAIL_SECOND_CLOSE)
    try:
        choose_folder(page, name, sample)
        page.driver.execute_script("document.getElementById('reset').dataset.zkFailSecondClose = 1")
        page.click_and_wait("reset")
        expected = native.run("zkreset", ["-d"], "", sample)["files"]
        after = {file: content for file, (content, _) in folder_files(page).items()}
        replaced = [file for file in after if after[file] == expected[file] != sample[file]]
        kept = [file for file in after if after[file] == sample[file] != expected[file]]
        if len(replaced) != 1 or len(kept) != 1:
            fail(f"{name}: replaced {replaced}, as they were {kept}: one of each expected")
        status = page.by_id("reset-status").text
        if f"Replaced: {replaced[0]}." not in status or f"As they were: {kept[0]}." not in status:
            fail(f"{name}: the status says \"{status}\"")
        print(f"{name}: {replaced[0]} replaced, {kept[0]} as it was, both said: passed")
    finally:
        page.close()


def rewrite_later(folder, files):
    """Writes the files anew, later than before, as the game would."""
    time.sleep(0.05)
    write_folder(folder, files)
    later = time.time() + 5
    for file in files:
        os.utime(os.path.join(folder, file), (later, later))


def check_presses_in_one_page(page, native, sample):
    """Keeping the page open: two resets, then a save, on the same choice;
    then a chosen file changed on disk."""
    name = "file chooser, one page for several presses"
    with game_folder(sample) as folder:
        page.reload()
        page.choose_game(folder, sorted(sample))
        reset = changed_files(sample, native.run("zkreset", ["-d"], "", sample)["files"])
        for press in ("first", "second"):
            page.click_and_wait("reset")
            if page.download_all() != reset:
                fail(f"{name}: the {press} reset offered other files than the program changes")
        page.by_id("autosave").click()
        page.click_and_wait("save")
        saved = native.run("zkcfg", [], "2\n4\n", sample)
        if "option: 2\n" not in page.log():
            fail(f"{name}: the answer 2 does not stand after zkcfg's prompt in the log")
        offered = page.download_all()
        if offered != dict(reset, **changed_files(sample, saved["files"])):
            fail(f"{name}: after a reset and a save the page offered {sorted(offered)}")
        print(f"{name} ({page.engine}): a second reset and a save offer every changed file: passed")

        # A party formed since in a chosen file: Chromium refuses to read a
        # file changed since it was chosen, and the page names it and runs
        # nothing; a browser that reads the new bytes runs on them, and so
        # refuses.
        rewrite_later(folder, {"PARTY.ZKD": formed(sample["PARTY.ZKD"])})
        page.click_and_wait("reset")
        status = page.by_id("reset-status").text
        if status.startswith("PARTY.ZKD could not be read"):
            if "Choose the files again" not in status or page.log().count("> zkreset") != 2:
                fail(f"{name}: zkreset ran, or the status does not ask to choose again")
            seen = "named, and nothing runs"
        elif status.startswith("Nothing changed: a party is formed"):
            seen = "read anew, and the party refused"
        else:
            fail(f"{name}: after a party was formed on disk the status says \"{status}\"")
        print(f"{name} ({page.engine}): a chosen file changed on disk is {seen}: passed")


def in_view(page, element_id):
    top, bottom, height = page.driver.execute_script(
        "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
        "return [r.top, r.bottom, innerHeight];", element_id)
    return 0 <= top and bottom <= height


# The controls a player taps, by the element that takes the tap: a switch's
# label presses it.
TAPPED = {"choose-files": "#choose-files", "reset": "#reset", "save": "#save",
          "midi-music": "label:has(#midi-music)", "autosave": "label:has(#autosave)",
          "frame-limiter": "label:has(#frame-limiter)", "a download": "#download-links a"}


def check_where_a_player_looks(page_path, downloads, sample, size):
    """After a press by the keyboard: the outcome and the links in view,
    the focus on the button; every control a tap's size."""
    name = f"file chooser at {size[0]}x{size[1]}"
    page = Page("file://" + page_path, downloads, size=size)
    with contextlib.closing(page), game_folder(sample) as folder:
        page.choose_game(folder, sorted(sample))
        button = page.by_id("reset")
        page.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", button)
        for press in range(8):
            before = page.outcomes()
            button.send_keys(Keys.ENTER)
            wait_until("the outcome of Enter", lambda: page.outcomes() > before)
            focused = page.driver.execute_script("return document.activeElement.id")
            if focused not in ("reset", "reset-status"):
                fail(f"{name}: after Enter number {press + 1} the focus is on \"{focused}\"")
            for shown in ("reset-status", "download-links"):
                if not in_view(page, shown):
                    fail(f"{name}: #{shown} is out of view after the press")
        if size[0] <= 400:
            for control, selector in TAPPED.items():
                for found in page.driver.find_elements(By.CSS_SELECTOR, selector):
                    if found.rect["width"] < 44 or found.rect["height"] < 44:
                        fail(f"{name}: {control} is {found.rect['width']:.0f} x "
                             f"{found.rect['height']:.0f} CSS pixels, less than 44 x 44")
        print(f"{name}: the outcome in view, the focus kept, every control a tap's size: passed")


# A browser whose policy refuses to compile WebAssembly, as one without
# 'wasm-unsafe-eval' does.
REFUSE_WEBASSEMBLY = """
WebAssembly.Module = function () {
  throw new WebAssembly.CompileError("refused by the page's policy");
};
"""


def check_without_webassembly(page_path, downloads):
    page = Page("file://" + page_path, downloads, before_page=REFUSE_WEBASSEMBLY)
    try:
        if not page.by_id("no-wasm").is_displayed():
            fail("without WebAssembly the page does not say that it cannot run")
        for control in CONTROLS:
            if page.by_id(control).is_enabled():
                fail(f"without WebAssembly the control {control} can still be used")
        print("without WebAssembly: said at once, every control disabled: passed")
    finally:
        page.close()


def check_accessibility(page_path, downloads, sample):
    """axe-core finds no WCAG 2 A or AA failure in either colour scheme, on
    the page after a reset, its status, links and log all shown."""
    with open(os.path.join(NPM_PACKAGES, "axe-core", "axe.min.js")) as file:
        axe = file.read()
    page = Page("file://" + page_path, downloads)
    with contextlib.closing(page), game_folder(sample) as folder:
        for scheme in ("light", "dark"):
            page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            page.reload()
            page.choose_game(folder, sorted(sample))
            page.click_and_wait("reset")
            page.driver.execute_script(axe)
            found = page.driver.execute_async_script("""
const done = arguments[0];
axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa"] } })
  .then((results) => done(results.violations.map(
    (violation) => `${violation.id} (${violation.nodes.length}): ${violation.help}`)))
  .catch((error) => done([String(error)]));
""")
            if found:
                fail(f"axe-core, {scheme} scheme: {found}")
            print(f"axe-core, {scheme} scheme: no WCAG 2 A or AA failure: passed")


# What Lighthouse must score the page served from 127.0.0.1. A file opened
# from disk has no site, so robots.txt is not asked for.
LIGHTHOUSE_SCORES = {"performance": 0.95, "accessibility": 1.0, "best-practices": 1.0,
                     "seo": 1.0}


def check_lighthouse(url):
    lighthouse = os.path.join(NPM_PACKAGES, ".bin", "lighthouse")
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "report.json")
        flags = ["--headless=new", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={work}/profile"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        done = subprocess.run(
            [lighthouse, url, "--quiet", f"--chrome-flags={' '.join(flags)}",
             "--only-categories=" + ",".join(LIGHTHOUSE_SCORES), "--skip-audits=robots-txt",
             "--output=json", f"--output-path={report}"],
            env=dict(os.environ, CHROME_PATH=shutil.which("chromium") or "/usr/bin/chromium"),
            capture_output=True, text=True, timeout=5 * TIME_LIMIT)
        if done.returncode != 0:
            fail(f"lighthouse could not run: {done.stderr[-2000:]}")
        with open(report) as file:
            found = json.load(file)
    scores = {name: found["categories"][name]["score"] for name in LIGHTHOUSE_SCORES}
    short = {name: score for name, score in scores.items() if score < LIGHTHOUSE_SCORES[name]}
    if short:
        failing = [audit["title"] for audit in found["audits"].values()
                   if audit.get("score") is not None and audit["score"] < 1
                   and audit.get("scoreDisplayMode") in ("binary", "numeric", "metricSavings")]
        fail(f"lighthouse scores {scores}, below {LIGHTHOUSE_SCORES}; audits short of full "
             f"marks: {failing}")
    print(f"lighthouse {found['lighthouseVersion']}: {scores}: passed")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    native = Native(os.path.abspath(sys.argv[1]))
    page_path = release_page()
    for tool in ("chromium", "chromedriver", "WebKitWebDriver"):
        if not shutil.which(tool):
            cannot_check(f"{tool} is not installed")
    for package in ("puppeteer-core", "axe-core", "lighthouse"):
        if not os.path.isdir(os.path.join(NPM_PACKAGES, package)):
            cannot_check(f"{package} is not installed: npm ci --prefix "
                         f"{os.path.dirname(NPM_PACKAGES)}")
    if not os.access(MINIBROWSER, os.X_OK):
        cannot_check(f"{MINIBROWSER} is not installed (package libwebkit2gtk-4.1-0)")
    # WebKit's browser needs a display: Xvfb's, where there is none.
    if not os.environ.get("DISPLAY"):
        if os.environ.get("ZK_UNDER_XVFB") or not shutil.which("xvfb-run"):
            cannot_check("WebKit needs a display, and xvfb-run (package xvfb) gives none")
        os.environ["ZK_UNDER_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable, *sys.argv])
    sample = native.sample_game()
    party_formed = dict(sample, **{"PARTY.ZKD": formed(sample["PARTY.ZKD"])})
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
        run_chooser_cases("chromium", cases, functools.partial(perform_over_webdriver, page),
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
        check_party_formed_since_choosing(page, sample)
        check_folder_write_failing(page.url, downloads, native, sample)
        check_presses_in_one_page(pages[0], native, sample)
        check_accessibility(page_path, downloads, sample)
        check_lighthouse(page.url)
        check_without_webassembly(page_path, downloads)
        for size in ((1280, 900), (390, 844)):
            check_where_a_player_looks(page_path, downloads, sample, size)

        # WebKit, the engine of Safari and of every browser on an iPhone or
        # iPad: no folder picker, and no window as narrow as a phone's.
        page = Page("file://" + page_path, downloads, size=(1280, 900), engine="webkit")
        pages.append(page)
        run_chooser_cases("webkit", cases, functools.partial(perform_over_webdriver, page),
                          native)
        check_presses_in_one_page(page, native, sample)
    finally:
        for page in pages:
            page.close()
        shutil.rmtree(served)

    # Every page of both engines: the policy blocked nothing.
    blocked = [line for page in OPENED_PAGES for line in page.console
               if "Content Security Policy" in line]
    blocked += [violation for page in OPENED_PAGES for violation in page.violations]
    if blocked:
        fail(f"the page's policy blocked {sorted(set(blocked))}")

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
    served_requests = [url for page in OPENED_PAGES for url in page.requests]
    strangers = [url for url in served_requests + firefox_requests if not url.startswith(origins)]
    if strangers:
        fail(f"the page made requests: {strangers}")
    print("no request left the page, and its policy blocked nothing: passed")


main()
