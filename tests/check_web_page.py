#!/usr/bin/python3
"""Drives the web page in Chromium, WebKit and Firefox, as a player would,
and holds what it does against the default build's programs on the same
files.

Through the file chooser, on the page opened from disk (file://), in all
three engines (Chromium and WebKitGTK's MiniBrowser, Safari's engine, under
Xvfb where there is no display, over WebDriver; Debian's Firefox ESR over
WebDriver BiDi by puppeteer-core, tests/web/drive_firefox.mjs), each case a
plan of steps that perform_plan does, or the Firefox driver: the sample
game reset, lower-case names, names that match by case twice, and the
settings from no ZK.CFG (its download said to be made from the defaults);
a party file over the page's limit;
and kept open as a player keeps it: several presses offering every file
changed, a party formed on disk since withdrawing every download, the same
files chosen again, a setting switched back, a download put in place (done,
where the engine reads it), ZK.CFG rewritten by the game since it was
chosen (only the player's switch applied), and every control disabled
while a run works. Downloads are said to change nothing on disk yet.
In Chromium through the folder, on the page served from 127.0.0.1, with
the Origin Private File System's folder given where the picker's dialog
would answer and its file operations made to fail at will: a reset
written in place, a save that makes ZK.CFG, a party formed in the folder
after it was chosen (refused), a save after the game made
ZK.CFG (only the player's switch applied), the files put back as they were
by the keyboard (the switches following ZK.CFG as put back), a file the
game changed since leaving the way back alone, the game saving while a
reset runs (nothing written over it), a save and a reset put back
together and their files offered as they were, a read failing once (the
way back kept, and kept when the folder is chosen again), a write whose
second file fails to open, to write or to close (pressed again and put
back: the folder as chosen), and a save that would make ZK.CFG failing
(no file left); after each press by the keyboard, at a desktop's and a
phone's size, the outcome and its links in view, the focus on what it
said, and Enter again doing nothing; a folder chosen by the keyboard at
a phone's size in view with the focus; every control a tap's size; a
browser that cannot compile WebAssembly told so at once; no WCAG 2 A or AA
failure found by axe-core in either colour scheme, and Lighthouse's scores
for accessibility, best practices and SEO. A reload started by the page
asks first while the files as they were are on the page alone, and asks
nothing once they are downloaded: in Chromium, and in Firefox through a
picker that hands over its Origin Private File System.
Throughout, no request leaves the page and the policy blocks nothing, as
the page itself hears it.

Usage: check_web_page.py NATIVE_BUILD_DIR
The page is the one that the release in ZK_RELEASE_DIR holds (made by
packaging/release.sh), or the one ZK_WEB_PAGE names, as a local build's.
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
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.common.exceptions import WebDriverException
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
    """The page to look at: ZK_WEB_PAGE where it is set (a local build's,
    cmake --build --preset web --target package), else the release's, or a
    failure saying how to make one."""
    if os.environ.get("ZK_WEB_PAGE"):
        return os.path.abspath(os.environ["ZK_WEB_PAGE"])
    folder = os.environ.get("ZK_RELEASE_DIR")
    if not folder:
        fail("no release to look at: make one with packaging/release.sh DIR, then run "
             "ZK_RELEASE_DIR=DIR ctest --test-dir build-web -L release (the test preset "
             "web-release looks in build-release)")
    if not os.path.isdir(folder):
        fail(f"there is no release in {folder}: make one there with packaging/release.sh {folder}")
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


def without_settings(files):
    """The files, but for ZK.CFG."""
    return {name: content for name, content in files.items() if name != "ZK.CFG"}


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
        self.dialogs = []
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
        self.read_performance_log()
        self.console += [entry["message"] for entry in self.driver.get_log("browser")]

    def read_performance_log(self):
        """The requests and the dialogs since the last read; it touches no
        page, and so reads also while a dialog is open."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])
            elif message["method"] == "Page.javascriptDialogOpening":
                self.dialogs.append(message["params"]["type"])

    def reload(self):
        self.collect_violations()
        self.open()

    def by_id(self, name):
        return self.driver.find_element(By.ID, name)

    def log(self):
        return self.by_id("log").text

    def choose_files(self, folder, names):
        """Chooses the files and waits until the page has read them. The
        line that says what is chosen is emptied first: a choice that the
        page never hears (the same files chosen again) leaves it so."""
        self.driver.execute_script("document.getElementById('chosen').textContent = ''")
        self.by_id("choose-files").send_keys("\n".join(os.path.join(folder, name)
                                                      for name in names))
        wait_until("the chosen files", lambda: self.by_id("chosen").text != ""
                   and self.by_id("choose-files").is_enabled())

    def drop_files(self, folder, names):
        """Drops the files on the page's footer, as a file manager hands them
        over, and waits until the page has taken them."""
        contents = [encoded(read_folder(folder)[name]) for name in names]
        if not self.driver.execute_script(DROP_FILES, names, contents):
            fail(f"{self.engine}: the browser, not the page, took a drop")
        wait_until("the dropped files", lambda: self.by_id("chosen").text != ""
                   and self.by_id("choose-files").is_enabled())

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

    def download_all(self, links="#download-links a"):
        """Downloads each file offered by the links, by name: in Chromium by
        clicking its link, in WebKit from the Blob behind it."""
        files = {}
        for link in self.driver.find_elements(By.CSS_SELECTOR, links):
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

    def look(self):
        """What the page shows and offers now, as drive_firefox.mjs reports it."""
        return {"log": self.log(), "chosen": self.by_id("chosen").text,
                "reset_status": self.by_id("reset-status").text,
                "save_status": self.by_id("save-status").text,
                "shown": list(self.settings()), "save_enabled": self.by_id("save").is_enabled(),
                "put_back": bool(self.driver.find_elements(By.ID, "put-back")),
                "offers": "\n".join(area.text for area in self.driver.find_elements(
                    By.CSS_SELECTOR, ".offers")),
                "focus": self.driver.execute_script("return document.activeElement.id"),
                "downloads": self.download_all()}

    def press_held(self, button):
        """Presses with the programs held back, and says which controls can
        be used while the run waits; then lets it go on to its outcome."""
        before = self.outcomes()
        self.driver.execute_script(HOLD_RUNS)
        self.by_id(button).click()
        wait_until(f"the held run of {button}",
                   lambda: self.driver.execute_script("return window.zkHeld.length > 0"))
        usable = self.driver.execute_script(USABLE_CONTROLS)
        self.driver.execute_script(LET_RUNS_GO)
        wait_until(f"the outcome of {button}", lambda: self.outcomes() > before)
        return {"usable_during_run": usable}


# Drops files (names, their bytes in base64) on the footer, far from the
# file chooser: true where the page took both the dragover and the drop.
DROP_FILES = """
const [names, contents] = [arguments[0], arguments[1]];
document.getElementById("chosen").textContent = "";
const transfer = new DataTransfer();
names.forEach((name, index) => transfer.items.add(
  new File([Uint8Array.from(atob(contents[index]), (c) => c.charCodeAt(0))], name)));
const where = document.querySelector("footer");
const over = new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true });
const drop = new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true });
where.dispatchEvent(over);
where.dispatchEvent(drop);
return over.defaultPrevented && drop.defaultPrevented;
"""

# Holds every run back: each instance of the programs' module waits until
# let go.
HOLD_RUNS = """
window.zkInstantiate = WebAssembly.instantiate;
window.zkHeld = [];
WebAssembly.instantiate = (...args) =>
  new Promise((resolve) => window.zkHeld.push(() => resolve(window.zkInstantiate(...args))));
"""

LET_RUNS_GO = """
WebAssembly.instantiate = window.zkInstantiate;
for (const go of window.zkHeld) {
  go();
}
"""

# The controls a player could use now: buttons, switches and the file
# chooser not disabled, and links and buttons under a press not made inert.
USABLE_CONTROLS = """
const usable = [];
for (const control of document.querySelectorAll("button, input, a[href]")) {
  // A hidden control has no box, and no one can press it.
  if (!control.matches(":disabled") && !control.closest("[inert]") && control.getClientRects().length > 0) {
    usable.push(control.id || control.textContent);
  }
}
return usable;
"""


def rewrite_later(path, content):
    """Writes the file anew, dated later than before, as the game would."""
    time.sleep(0.05)
    with open(path, "wb") as file:
        file.write(content)
    later = time.time() + 5
    os.utime(path, (later, later))


def perform_plan(page, plan):
    """Does one plan's steps in Chromium or WebKit, as drive_firefox.mjs does
    in Firefox; returns what each "look" and "press held" step found.
    Steps: ["open"], ["choose", folder, names], ["drop", folder, names],
    ["switch", id], ["press", id], ["press held", id], ["write", path, base64],
    ["look"]; and, where the page has the folder picker, ["folder", folder,
    names] (the page opened anew, its folder filled with those files),
    ["choose folder"], ["download originals"] and ["reload"] (started by
    the page's script; it reports the prompts opened)."""
    found = []
    for kind, *arguments in plan:
        if kind == "open":
            page.reload()
        elif kind == "choose":
            page.choose_files(*arguments)
        elif kind == "drop":
            page.drop_files(*arguments)
        elif kind == "switch":
            page.by_id(arguments[0]).click()
        elif kind == "press":
            page.click_and_wait(arguments[0])
        elif kind == "press held":
            found.append(page.press_held(arguments[0]))
        elif kind == "write":
            rewrite_later(arguments[0], base64.b64decode(arguments[1]))
        elif kind == "look":
            found.append(page.look())
        elif kind == "folder":
            page.reload()
            files = read_folder(arguments[0])
            fill_folder(page, "the folder", {name: files[name] for name in arguments[1]})
        elif kind == "choose folder":
            page.by_id("choose-folder").click()
            wait_until("the folder's files", lambda: page.by_id("chosen").text.startswith(
                "From the folder") and page.by_id("reset").is_enabled())
        elif kind == "download originals":
            page.download_all("#original-links a")
        elif kind == "reload":
            found.append(reload_by_script(page))
        else:
            fail(f"no such step: {kind}")
    return found


def perform_in_firefox(page_path, downloads):
    """Returns a function that does plans in Firefox ESR through
    drive_firefox.mjs, and the list that its requests are added to."""
    driver = os.path.dirname(NPM_PACKAGES)
    if not shutil.which("node") or not os.access("/usr/bin/firefox-esr", os.X_OK):
        cannot_check("node and Debian's firefox-esr are needed for the Firefox cases")
    requests = []

    def perform(plans):
        with tempfile.TemporaryDirectory() as work:
            # The page scripts of the held runs, as perform_plan runs them.
            scripts = {"hold": HOLD_RUNS, "go": LET_RUNS_GO, "usable": USABLE_CONTROLS,
                       "drop": DROP_FILES, "fill": FILL_FOLDER, "reload": RELOAD_BY_SCRIPT,
                       "fresh": FRESHLY_LOADED}
            with open(os.path.join(work, "plans.json"), "w") as file:
                json.dump({"plans": plans, "scripts": scripts}, file)
            subprocess.run(["node", os.path.join(driver, "drive_firefox.mjs"), "file://" + page_path,
                            os.path.join(work, "plans.json"), os.path.join(work, "results.json"),
                            downloads], check=True, timeout=20 * TIME_LIMIT)
            with open(os.path.join(work, "results.json")) as file:
                found = json.load(file)
        requests.extend(found["requests"])
        if found["violations"]:
            fail(f"firefox: the page's policy blocked {found['violations']}")
        for records in found["results"]:
            for record in records:
                if "downloads" in record:
                    record["downloads"] = {name: base64.b64decode(text)
                                           for name, text in record["downloads"].items()}
        return found["results"]

    return perform, requests


def log_shows(log, printed):
    """The program's lines stand in the log as they are, in order; a run
    that printed nothing gives nothing to look for, and fails."""
    if not printed.strip():
        fail("the program printed nothing to look for in the log")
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


def zkcfg_answers(switches):
    """The menu answers that click the switches named, then 4."""
    return "".join(f"{SWITCHES.index(element) + 1}\n" for element in switches) + "4\n"


def expected_run(native, action, files, switches=()):
    """What the native program does for a press: a reset, or a save after
    the switches named (its answers shown as a terminal shows them)."""
    if action == "reset":
        return native.run("zkreset", ["-d"], "", files)
    answers = zkcfg_answers(switches)
    expected = native.run("zkcfg", [], answers, files)
    expected["output"] = as_in_a_terminal(expected["output"], answers)
    return expected


def changed_by(native, action, files, switches=()):
    """The files that the native program changes for a press, with their new
    bytes."""
    return changed_files(files, expected_run(native, action, files, switches)["files"])


def encoded(content):
    return base64.b64encode(content).decode()


def says_it_stopped(status):
    """A failed run's status says that the program stopped, and that
    nothing was written."""
    return "stopped" in status and "nothing was written" in status.lower()


# A case through the file chooser: the files chosen, then action: "reset"
# (Reset the game) or "save" (Save settings, after clicking the switches
# named); judged against the native programs on the same files. shown is
# what the switches must show once the files are chosen. says: (field,
# words) pairs, each field of what the page shows ("chosen" once the files
# are chosen, any other after the press) holding its words. gives: files that the
# downloads must hold, by name, whatever the native programs do.
def chooser_case(native, name, files, action, shown, switches=(), says=(), gives=None):
    def plan(folder):
        steps = [["open"], ["choose", folder, sorted(files)], ["look"]]
        steps += [["switch", element] for element in switches]
        return steps + [["press", action], ["look"]]

    def judge(engine, found):
        chosen, last = found[0], found[-1]
        where = f"{engine}, file chooser, {name}"
        expected = expected_run(native, action, files, switches)
        printed = expected["output"] + expected["errors"]
        if not log_shows(last["log"], printed):
            fail(f"{where}: the log shows\n{last['log']}\nnot the program's\n{printed}")
        if tuple(chosen["shown"]) != shown:
            fail(f"{where}: the switches show {chosen['shown']}, expected {shown}")
        wanted = changed_files(files, expected["files"])
        if expected["status"] != 0:
            wanted = {}
            status = last["reset_status" if action == "reset" else "save_status"]
            if not says_it_stopped(status):
                fail(f"{where}: the program failed, and the status says \"{status}\"")
        if last["downloads"] != wanted:
            fail(f"{where}: the page offered {sorted(last['downloads'])}, the program changed "
                 f"{sorted(wanted)} (or their bytes differ)")
        # Downloads change nothing on disk until put in place: said so, and
        # not that the work is done.
        status = last["reset_status" if action == "reset" else "save_status"]
        if wanted and ("Until then" not in status
                       or status.startswith(("Reset done", "Settings saved"))):
            fail(f"{where}: downloads offered, and the status says \"{status}\"")
        for field, words in says:
            shown_then = chosen if field == "chosen" else last
            if words not in shown_then[field]:
                fail(f"{where}: {field} says \"{shown_then[field]}\", not \"{words}\"")
        for file, content in (gives or {}).items():
            if last["downloads"].get(file) != content:
                fail(f"{where}: {file} is offered as {list(last['downloads'].get(file, b''))}, "
                     f"not {list(content)}")
        print(f"{where}: as the program does: passed")

    return {"name": name, "files": files, "plan": plan, "judge": judge}


def unreadable_in(status, name):
    """Chromium refuses to read a chosen file that changed on disk since it
    was chosen, and the page says so."""
    return status.startswith(f"{name} could not be read")


def several_presses_case(native, sample):
    """Kept open as a player keeps it: two resets and a save offer every
    file changed; a party formed on disk since withdraws them all, whether
    the engine reads the new bytes (and refuses) or not; the same files
    chosen again are read; and a save after it offers nothing else."""
    name = "one page for several presses"
    party = formed(sample["PARTY.ZKD"])
    since = dict(sample, **{"PARTY.ZKD": party})

    def plan(folder):
        choose = ["choose", folder, sorted(sample)]
        return [["open"], choose, ["press", "reset"], ["look"], ["press", "reset"], ["look"],
                ["switch", "autosave"], ["press", "save"], ["look"],
                ["write", os.path.join(folder, "PARTY.ZKD"), encoded(party)],
                ["press", "reset"], ["look"], choose, ["press", "reset"], ["look"],
                ["switch", "autosave"], ["press", "save"], ["look"]]

    def judge(engine, found):
        where = f"{engine}, file chooser, {name}"
        first, second, saved, formed_since, chosen_again, saved_again = found
        reset = changed_by(native, "reset", sample)
        for press, look in (("first", first), ("second", second)):
            if look["downloads"] != reset or look["focus"] != "reset-status":
                fail(f"{where}: the {press} reset offered {sorted(look['downloads'])}, "
                     f"the focus on \"{look['focus']}\"")
        save = changed_by(native, "save", sample, ["autosave"])
        if saved["downloads"] != dict(reset, **save) or "option: 2\n" not in saved["log"]:
            fail(f"{where}: after a reset and a save the page offered {sorted(saved['downloads'])}")
        status = formed_since["reset_status"]
        read = not unreadable_in(status, "PARTY.ZKD")
        if read and not status.startswith("Nothing changed: a party is formed"):
            fail(f"{where}: after a party was formed on disk the status says \"{status}\"")
        if formed_since["downloads"] or "withdrawn" not in status:
            fail(f"{where}: after a party was formed on disk {sorted(formed_since['downloads'])} "
                 f"stay offered, and the status says \"{status}\"")
        runs = chosen_again["log"].count("> zkreset")
        if (not chosen_again["reset_status"].startswith("Nothing changed: a party is formed")
                or runs != formed_since["log"].count("> zkreset") + 1
                or chosen_again["downloads"]):
            fail(f"{where}: the same files chosen again and Reset: \"{chosen_again['reset_status']}\"")
        save_since = changed_by(native, "save", since, ["autosave"])
        if saved_again["downloads"] != save_since:
            fail(f"{where}: a save after the withdrawn reset offered "
                 f"{sorted(saved_again['downloads'])}, not {sorted(save_since)}")
        seen = "read anew, refused" if read else "named, not run"
        print(f"{where}: every change offered; a party formed since {seen}, every download "
              "withdrawn; chosen again, read: passed")

    return {"name": name, "files": sample, "plan": plan, "judge": judge}


def returned_case(native, sample):
    """A save whose file comes back to the bytes chosen: the earlier
    download of it is no longer offered."""
    name = "a setting switched back"

    def plan(folder):
        return [["open"], ["choose", folder, sorted(sample)], ["switch", "autosave"],
                ["press", "save"], ["look"], ["switch", "autosave"], ["press", "save"], ["look"]]

    def judge(engine, found):
        where = f"{engine}, file chooser, {name}"
        saved, back = found
        save = changed_by(native, "save", sample, ["autosave"])
        if saved["downloads"] != save:
            fail(f"{where}: the save offered {sorted(saved['downloads'])}")
        if back["downloads"] or "no file needed changing" not in back["save_status"]:
            fail(f"{where}: switched back, the page offers {sorted(back['downloads'])} and says "
                 f"\"{back['save_status']}\"")
        print(f"{where}: the download of a file back as chosen withdrawn: passed")

    return {"name": name, "files": sample, "plan": plan, "judge": judge}


def put_in_place_case(native, sample):
    """A download that the player put in place is done, and the others stay:
    Firefox reads the new bytes. Chromium and WebKit cannot read a chosen
    file that changed since: the page names it, withdraws every download
    and runs nothing."""
    name = "a download put in place"
    reset = expected_run(native, "reset", sample)["files"]
    placed = dict(sample, **{"PARTY.ZKD": reset["PARTY.ZKD"]})

    def plan(folder):
        return [["open"], ["choose", folder, sorted(sample)], ["press", "reset"],
                ["write", os.path.join(folder, "PARTY.ZKD"), encoded(reset["PARTY.ZKD"])],
                ["switch", "autosave"], ["press", "save"], ["look"]]

    def judge(engine, found):
        where = f"{engine}, file chooser, {name}"
        status, offered = found[0]["save_status"], found[0]["downloads"]
        if engine != "firefox":
            if not unreadable_in(status, "PARTY.ZKD") or offered or "zkcfg, answering 2" in \
                    found[0]["log"]:
                fail(f"{where}: the page offers {sorted(offered)} and says \"{status}\"")
            print(f"{where}: the file named, every download withdrawn, nothing run: passed")
            return
        wanted = dict(changed_by(native, "save", placed, ["autosave"]),
                      **{"KORVALD.ZKD": reset["KORVALD.ZKD"]})
        if offered != wanted or "PARTY.ZKD holds its download now" not in status:
            fail(f"{where}: the page offers {sorted(offered)} and says \"{status}\"")
        print(f"{where}: that download done, the other still offered: passed")

    return {"name": name, "files": sample, "plan": plan, "judge": judge}


def dropped_case(native, sample):
    """Files dropped anywhere on the page are chosen, as from its chooser;
    a drop of no game file chooses nothing and says so, the choice before
    it kept."""
    name = "files dropped on the page"

    def plan(folder):
        with open(os.path.join(folder, "notes.txt"), "wb") as file:
            file.write(b"not a game file")
        return [["open"], ["drop", folder, sorted(sample)], ["look"], ["press", "reset"],
                ["drop", folder, ["notes.txt"]], ["look"]]

    def judge(engine, found):
        where = f"{engine}, {name}"
        chosen, refused = found[0]["chosen"], found[1]
        if chosen != f"Chosen: {', '.join(sorted(sample))}.":
            fail(f"{where}: after the drop the page says \"{chosen}\"")
        if refused["downloads"] != changed_by(native, "reset", sample):
            fail(f"{where}: the reset of the dropped files offers {sorted(refused['downloads'])}")
        if not refused["chosen"].startswith("Nothing chosen: none of the dropped files"):
            fail(f"{where}: a drop of no game file says \"{refused['chosen']}\"")
        print(f"{where}: chosen, reset as the program does; a drop of no game file refused, "
              "the choice kept: passed")

    return {"name": name, "files": sample, "plan": plan, "judge": judge}


def settings_changed_case(native, sample):
    """A save after the game rewrote ZK.CFG since it was chosen: the
    player's own change applies to the file as now read, every switch they
    did not touch follows the file, and the page says that it changed.
    Chromium and WebKit cannot read the file: named, nothing run."""
    name = "ZK.CFG changed on disk since it was chosen"
    changed = b"\x00\x01\x01\x00"  # the game's: MIDI music off, autosave on
    since = dict(sample, **{"ZK.CFG": changed})

    def plan(folder):
        return [["open"], ["choose", folder, sorted(sample)],
                ["write", os.path.join(folder, "ZK.CFG"), encoded(changed)],
                ["switch", "frame-limiter"], ["press", "save"], ["look"]]

    def judge(engine, found):
        where = f"{engine}, file chooser, {name}"
        status, offered = found[0]["save_status"], found[0]["downloads"]
        if engine != "firefox":
            if not unreadable_in(status, "ZK.CFG") or offered or "> zkcfg" in found[0]["log"]:
                fail(f"{where}: the page offered {sorted(offered)} and says \"{status}\"")
            print(f"{where}: the file named, nothing run: passed")
            return
        wanted = changed_by(native, "save", since, ["frame-limiter"])
        if offered != wanted or "ZK.CFG has changed" not in status:
            fail(f"{where}: the page offered {sorted(offered)}, not ZK.CFG with only the frame "
                 f"limiter switched, and says \"{status}\"")
        if found[0]["shown"] != [False, True, False]:
            fail(f"{where}: the switches show {found[0]['shown']}, not the file's and the "
                 "player's change")
        print(f"{where}: only the player's change, on the file as now read: passed")

    return {"name": name, "files": sample, "plan": plan, "judge": judge}


# The largest game file that the page takes, as web/names.js says.
PAGE_FILE_LIMIT = 16 * 1024 * 1024


def too_large_case(sample):
    """A party file larger than the page takes is refused, at the choice and
    at a press, with its size, the limit and the native downloads named."""
    name = "a party file over the page's limit"
    files = dict(sample, **{"PARTY.ZKD": bytes(PAGE_FILE_LIMIT + 1)})
    said = f"PARTY.ZKD holds {PAGE_FILE_LIMIT + 1:,} bytes, more than the {PAGE_FILE_LIMIT:,}"

    def plan(folder):
        return [["open"], ["choose", folder, sorted(files)], ["look"], ["press", "reset"],
                ["look"]]

    def judge(engine, found):
        where = f"{engine}, file chooser, {name}"
        chosen, pressed = found
        for shown in (chosen["chosen"], pressed["reset_status"]):
            if said not in shown or "download for Windows or Linux" not in shown:
                fail(f"{where}: the page says \"{shown}\"")
        if "> zkreset" in pressed["log"] or pressed["downloads"]:
            fail(f"{where}: zkreset ran, or {sorted(pressed['downloads'])} are offered")
        print(f"{where}: refused, with its size, the limit and the native downloads: passed")

    return {"name": name, "files": files, "plan": plan, "judge": judge}


def busy_case(sample):
    """While a run works, nothing on the page can be used."""
    name = "every control while a run works"

    def plan(folder):
        return [["open"], ["choose", folder, sorted(sample)], ["press held", "reset"],
                ["switch", "autosave"], ["press held", "save"]]

    def judge(engine, found):
        where = f"{engine}, file chooser, {name}"
        for press, held in zip(("Reset", "Save"), found):
            if held["usable_during_run"]:
                fail(f"{where}: while {press} runs, {held['usable_during_run']} can be used")
        print(f"{where}: every control disabled: passed")

    return {"name": name, "files": sample, "plan": plan, "judge": judge}


def in_background(work):
    """Starts work in a thread of its own; returns a function that waits
    for it to end and passes its failure on."""
    ended = {}

    def run():
        try:
            work()
        except BaseException as error:  # fail() ends the thread with SystemExit
            ended["error"] = error

    thread = threading.Thread(target=run)
    thread.start()

    def wait():
        thread.join()
        if "error" in ended:
            raise ended["error"]

    return wait


def run_cases(engine, cases, perform):
    """Lays out each case's files in a folder of its own, does every plan
    with perform, and judges what each found."""
    folders = []
    try:
        for case in cases:
            folders.append(tempfile.mkdtemp())
            write_folder(folders[-1], case["files"])
        plans = [case["plan"](folder) for case, folder in zip(cases, folders)]
        for case, found in zip(cases, perform(plans)):
            case["judge"](engine, found)
    finally:
        for folder in folders:
            shutil.rmtree(folder)


# Every control, by the name that a screen reader gives it.
CONTROLS = {"choose-folder": "Choose the game folder", "choose-files": "Choose the game files",
            "reset": "Reset the game", "midi-music": "MIDI music", "autosave": "Autosave",
            "frame-limiter": "Frame limiter", "save": "Save settings"}


def project_version():
    """The version that CMakeLists.txt gives the project."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                           "CMakeLists.txt")) as file:
        for line in file:
            if line.startswith("project(zktools VERSION "):
                return line.split()[2]
    fail("CMakeLists.txt gives the project no version")


def check_accessible_names(page):
    title = page.driver.title
    if title != f"ZK tools for Thalvenor {project_version()}":
        fail(f"the page's title is \"{title}\", not of version {project_version()}")
    for control, name in CONTROLS.items():
        found = page.by_id(control).accessible_name
        if found != name:
            fail(f"the control {control} is named \"{found}\" to a screen reader, not \"{name}\"")
    if page.by_id("log").aria_role != "log":
        fail("the programs' lines are not in an element with the role log")
    print("the page's title has the version, every control its accessible name, and the "
          "lines the role log: passed")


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


def bytes_only(files):
    """Files as folder_files gives them, their bytes only."""
    return {file: content for file, (content, _) in files.items()}


def folder_bytes(page):
    """The folder's files, their bytes only."""
    return bytes_only(folder_files(page))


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
    if bytes_only(after) != expected["files"]:
        fail(f"folder, {name}: the folder holds other bytes than the native run leaves")
    written = {file for file in after if before.get(file) != after[file]}
    status = status_of(page, button)
    if expected["status"] != 0 or not changed_files(files, expected["files"]):
        if written:
            fail(f"folder, {name}: the page wrote {sorted(written)} though nothing changed")
    # What was written is said, and nothing that was written is denied.
    elif ("written into the game folder" not in status or "nothing was written" in status.lower()
          or not all(file in status for file in written)):
        fail(f"folder, {name}: {sorted(written)} written, and the status says \"{status}\"")
    print(f"folder, {name}: in place, as the native run: passed")


def formed(party):
    """The party file with a party of four formed, as the game writes it."""
    return party[:7] + b"\x04" + party[8:]


def fill_folder(page, name, files):
    filled = page.driver.execute_async_script(
        FILL_FOLDER, {file: encoded(content) for file, content in files.items()})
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
  const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
  await writable.write(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
  await writable.close();
  done(true);
})().catch((error) => done(String(error)));
"""


def check_party_formed_since_choosing(page, sample):
    """A party formed in the folder after it was chosen is refused."""
    name = "folder, a party formed after choosing"
    choose_folder(page, name, sample)
    write_into_folder(page, name, "PARTY.ZKD", formed(sample["PARTY.ZKD"]))
    page.click_and_wait("reset")
    after = folder_bytes(page)
    if after != dict(sample, **{"PARTY.ZKD": formed(sample["PARTY.ZKD"])}):
        fail(f"{name}: the page changed the folder")
    if "a party is formed" not in status_of(page, "reset"):
        fail(f"{name}: the status says \"{status_of(page, 'reset')}\"")
    print(f"{name}: refused, the folder as it was: passed")


# Records each step of the folder's writables once window.zkFaults is set,
# and makes steps fail: {"open" | "write" | "close": N} the Nth of that
# step, {"read": NAME} the next read of that file, once.
FAULTY_FOLDER = """
(() => {
  window.zkWriterSteps = [];
  window.zkFaults = null;
  const wrap = (prototype, method, step) => {
    const real = prototype[method];
    prototype[method] = function (...args) {
      const faults = window.zkFaults;
      if (!faults) {
        return real.apply(this, args);
      }
      window.zkWriterSteps.push(step);
      if (faults[step] === window.zkWriterSteps.filter((done) => done === step).length) {
        return Promise.reject(new DOMException("the disk is gone", "InvalidStateError"));
      }
      return real.apply(this, args);
    };
  };
  wrap(FileSystemFileHandle.prototype, "createWritable", "open");
  wrap(FileSystemWritableFileStream.prototype, "write", "write");
  wrap(FileSystemWritableFileStream.prototype, "close", "close");
  const getFile = FileSystemFileHandle.prototype.getFile;
  FileSystemFileHandle.prototype.getFile = function () {
    const faults = window.zkFaults;
    if (faults && faults.read === this.name) {
      faults.read = null;
      return Promise.reject(new DOMException("the game holds it", "NotReadableError"));
    }
    return getFile.call(this);
  };
})();
"""


def set_faults(page, faults):
    page.driver.execute_script("window.zkWriterSteps = []; window.zkFaults = arguments[0];",
                               faults)


def status_of(page, button):
    return page.by_id(f"{button}-status").text


def check_folder_write_failing(page, native, sample):
    """A reset whose second file cannot be opened, written or closed: every
    file is written before the first is closed, so only a failed close can
    leave one file replaced; the status names the files written and those
    as they were. Pressed again, the reset completes, and put back, both
    files are as chosen: the way back of the failed write is kept."""
    expected = expected_run(native, "reset", sample)["files"]
    written = sorted(changed_files(sample, expected))
    for fault in ("open", "write", "close"):
        name = f"folder, a write failing at its second file's {fault}"
        choose_folder(page, name, sample)
        set_faults(page, {fault: 2})
        page.click_and_wait("reset")
        steps = page.driver.execute_script("return window.zkWriterSteps")
        set_faults(page, None)
        if "close" in steps and "write" in steps[steps.index("close"):]:
            fail(f"{name}: a file was closed before every file was written: {steps}")
        after = folder_bytes(page)
        replaced = [file for file in written if after[file] == expected[file]]
        kept = [file for file in written if after[file] == sample[file]]
        status = status_of(page, "reset")
        if fault == "close":
            wanted = (1, 1)
            said = (f"Written: {replaced[0]}." in status if replaced else False,
                    f"As they were: {kept[0]}." in status if kept else False)
        else:
            wanted = (0, len(written))
            said = ("Written: none." in status,
                    all(file in status.split("As they were:")[-1] for file in written))
        if (len(replaced), len(kept)) != wanted or not all(said):
            fail(f"{name}: replaced {replaced}, as they were {kept}; the status says "
                 f"\"{status}\"")
        page.click_and_wait("reset")
        if folder_bytes(page) != expected:
            fail(f"{name}: pressed again, the reset did not complete")
        page.click_and_wait("put-back")
        if folder_bytes(page) != sample:
            fail(f"{name}: pressed again and put back, the folder is not as chosen: "
                 f"\"{status_of(page, 'reset')}\"")
        print(f"{name}: {len(replaced)} replaced, {len(kept)} as they were, both said; "
              "pressed again and put back, as chosen: passed")


def check_failed_save_makes_no_file(page, sample):
    """A save that would make ZK.CFG, failing to open, write or close it,
    leaves no ZK.CFG behind, and says that there is none."""
    no_settings = without_settings(sample)
    for fault in ("open", "write", "close"):
        name = f"folder, a save making ZK.CFG failing at its {fault}"
        choose_folder(page, name, no_settings)
        page.by_id("autosave").click()
        set_faults(page, {fault: 1})
        page.click_and_wait("save")
        set_faults(page, None)
        status = status_of(page, "save")
        if folder_bytes(page) != no_settings or "Still not there: ZK.CFG." not in status:
            fail(f"{name}: the folder holds {sorted(folder_bytes(page))}, the status says "
                 f"\"{status}\"")
        print(f"{name}: no file left, and said: passed")


def write_into_folder(page, name, file, content):
    written = page.driver.execute_async_script(WRITE_INTO_FOLDER, file, encoded(content))
    if written is not True:
        fail(f"{name}: could not write {file} into the folder: {written}")


def enter_again_does_nothing(page, where):
    """Enter pressed again, with real key events, where the focus is now:
    no press starts (the controls stay enabled) and none ends."""
    outcomes = page.outcomes()
    ActionChains(page.driver).send_keys(Keys.ENTER).perform()
    busy = page.driver.execute_script("return document.getElementById('choose-files').disabled")
    if busy or page.outcomes() != outcomes:
        fail(f"{where}: Enter pressed again started another press")


def press_by_keyboard(page, button, where):
    """Presses the button with Enter and waits for its outcome; the focus
    must then be on what the press said, where Enter again does nothing."""
    before = page.outcomes()
    page.by_id(button).send_keys(Keys.ENTER)
    wait_until(f"the outcome of Enter on {button}", lambda: page.outcomes() > before)
    focused = page.driver.execute_script("return document.activeElement.id")
    if not focused.endswith("-status"):
        fail(f"{where}: after Enter on {button} the focus is on \"{focused}\"")
    enter_again_does_nothing(page, where)


def check_putting_back(page, native, sample):
    """After a reset or a save written into the folder, the files can be put
    back as they were, byte for byte (a file the save made is removed), by
    the keyboard, a second Enter doing nothing; and the switches then show
    ZK.CFG as put back. Once the game changes one of them, the way back is
    withdrawn."""
    no_settings = without_settings(sample)
    for name, files, switches, button in (
            ("folder, a reset put back", sample, [], "reset"),
            ("folder, a save that made ZK.CFG put back", no_settings, ["autosave"], "save"),
            ("folder, a save put back", sample, ["autosave"], "save")):
        choose_folder(page, name, files)
        shown = page.settings()
        for element in switches:
            page.by_id(element).click()
        page.click_and_wait(button)
        if folder_bytes(page) == files or not page.driver.find_elements(By.ID, "put-back"):
            fail(f"{name}: the {button} wrote nothing, or offers no way back")
        press_by_keyboard(page, "put-back", name)
        status = status_of(page, button)
        if folder_bytes(page) != files or not status.startswith("Put back: "):
            fail(f"{name}: the folder holds {sorted(folder_bytes(page))}, the status says "
                 f"\"{status}\"")
        if page.driver.find_elements(By.ID, "put-back") or page.settings() != shown:
            fail(f"{name}: the way back is still offered, or the switches show "
                 f"{page.settings()}, not {shown}")
        # Where there is a ZK.CFG, a save that touches no switch leaves it.
        page.click_and_wait("save")
        untouched = "no file needed changing" in status_of(page, "save")
        if "ZK.CFG" in files and (folder_bytes(page) != files or not untouched):
            fail(f"{name}: a save after it, no switch touched, changed the folder")
        print(f"{name}: byte for byte, by the keyboard; the switches as put back: passed")

    name = "folder, the way back once the game changed a file"
    choose_folder(page, name, sample)
    page.click_and_wait("reset")
    party = formed(sample["PARTY.ZKD"])
    write_into_folder(page, name, "PARTY.ZKD", party)
    page.click_and_wait("reset")
    status = status_of(page, "reset")
    reset = expected_run(native, "reset", sample)["files"]
    if ("PARTY.ZKD has changed since the page wrote it: it leaves the way back" not in status
            or not page.driver.find_elements(By.ID, "put-back")):
        fail(f"{name}: the status says \"{status}\", or the way back of KORVALD.ZKD is gone")
    if folder_bytes(page) != dict(reset, **{"PARTY.ZKD": party}):
        fail(f"{name}: the folder no longer holds the game's changes")
    page.click_and_wait("put-back")
    if folder_bytes(page) != dict(sample, **{"PARTY.ZKD": party}):
        fail(f"{name}: put back, the folder holds {sorted(folder_bytes(page))}: "
             f"\"{status_of(page, 'reset')}\"")
    print(f"{name}: that file alone leaves the way back, said; the other put back: passed")


def check_game_saving_during_a_press(page, sample):
    """The game saves a party while a reset runs, after the page read the
    files: the page writes nothing over it, and says so."""
    name = "folder, the game saving while a reset runs"
    choose_folder(page, name, sample)
    before = page.outcomes()
    page.driver.execute_script(HOLD_RUNS)
    page.by_id("reset").click()
    wait_until(f"{name}: the held run",
               lambda: page.driver.execute_script("return window.zkHeld.length > 0"))
    party = formed(sample["PARTY.ZKD"])
    write_into_folder(page, name, "PARTY.ZKD", party)
    page.driver.execute_script(LET_RUNS_GO)
    wait_until(f"{name}: the outcome", lambda: page.outcomes() > before)
    status = status_of(page, "reset")
    if folder_bytes(page) != dict(sample, **{"PARTY.ZKD": party}):
        fail(f"{name}: the page wrote over the game's save: \"{status}\"")
    if "PARTY.ZKD changed in the folder while the page worked" not in status or \
            "nothing was written" not in status:
        fail(f"{name}: the status says \"{status}\"")
    print(f"{name}: nothing written over it, and said: passed")


def check_choice_in_view(url, downloads, sample):
    """At a phone's size, the folder chosen by Enter on its button: what was
    chosen is in view and has the focus, as after a press."""
    name = "folder chosen by the keyboard at 390x844"
    page = Page(url, downloads, size=(390, 844))
    with contextlib.closing(page):
        fill_folder(page, name, sample)
        button = page.by_id("choose-folder")
        page.driver.execute_script("arguments[0].scrollIntoView({block: 'end'})", button)
        button.send_keys(Keys.ENTER)
        wait_until(f"{name}: the folder's files",
                   lambda: page.by_id("chosen").text.startswith("From the folder"))
        focused = page.driver.execute_script("return document.activeElement.id")
        if focused != "chosen" or not in_view(page, "chosen"):
            fail(f"{name}: the focus is on \"{focused}\", the chosen files "
                 f"{'in' if in_view(page, 'chosen') else 'out of'} view")
    print(f"{name}: in view, with the focus: passed")


def check_one_way_back(page, sample):
    """A save and then a reset: Put back leaves every file the page wrote as
    it was when the folder was chosen, and beside the way back those files
    can be downloaded as they were."""
    name = "folder, a save and then a reset put back"
    choose_folder(page, name, sample)
    page.by_id("autosave").click()
    page.click_and_wait("save")
    page.click_and_wait("reset")
    originals = page.download_all("#original-links a")
    if originals != sample:
        fail(f"{name}: the files as they were offered are {sorted(originals)}, or other bytes")
    page.click_and_wait("put-back")
    if folder_bytes(page) != sample:
        fail(f"{name}: the folder is not as chosen: \"{status_of(page, 'reset')}\"")
    print(f"{name}: every file as chosen, and offered as it was: passed")


def choose_folder_again(page, name):
    """Chooses the folder chosen last once more, and waits until it is read."""
    page.driver.execute_script("document.getElementById('chosen').textContent = ''")
    page.by_id("choose-folder").click()
    wait_until(f"{name}: the folder chosen again",
               lambda: page.by_id("chosen").text != "" and page.by_id("reset").is_enabled())
    return page.by_id("chosen").text


# A reload started by the page's own script, as a player's would be: no
# navigation command of the driver, which would answer a prompt itself.
RELOAD_BY_SCRIPT = "setTimeout(() => location.reload(), 0)"


# Whether the page is open anew, nothing chosen.
FRESHLY_LOADED = ("return document.readyState === 'complete' && "
                  "document.getElementById('chosen').textContent === 'No files chosen yet.'")


def freshly_loaded(page):
    """Whether the page is open anew; a page still leaving answers no
    question."""
    try:
        return page.driver.execute_script(FRESHLY_LOADED)
    except WebDriverException:
        return False


def reload_by_script(page):
    """Reloads the page by its own script; the prompts that opened
    (Chromium's Page.javascriptDialogOpening; ChromeDriver answers each by
    leaving)."""
    page.collect_logs()
    page.dialogs.clear()
    page.driver.execute_script(RELOAD_BY_SCRIPT)
    wait_until("the page loaded again", lambda: freshly_loaded(page))
    page.collect_logs()
    return {"dialogs": list(page.dialogs)}


def leaving_case(sample):
    """After a reset into the folder, the files as they were are on the page
    alone: a reload started by the page asks first. Once each is downloaded
    nothing is lost, and a reload asks nothing. In Chromium, and in Firefox
    through a folder picker that hands over its Origin Private File System
    (it has none of its own; the prompt heard as WebDriver BiDi's
    userPromptOpened)."""
    name = "folder, leaving the page"

    def plan(folder):
        steps = [["open"]]
        for downloaded in (False, True):
            steps += [["folder", folder, sorted(sample)], ["choose folder"], ["press", "reset"]]
            steps += [["download originals"]] if downloaded else []
            steps += [["reload"]]
        return steps + [["open"]]

    def judge(engine, found):
        where = f"{engine}, {name}"
        for record, wanted, when in zip(found, (["beforeunload"], []), ("before", "after")):
            if record["dialogs"] != wanted:
                fail(f"{where}: a reload {when} the files as they were were downloaded "
                     f"opened {record['dialogs']}, not {wanted}")
        print(f"{where}: asked first while the files as they were are on the page alone; once "
              "downloaded, nothing asked: passed")

    return {"name": name, "files": sample, "plan": plan, "judge": judge}


def check_read_failing_once(page, sample):
    """After a reset, a press whose read of ZK.CFG fails once, as when the
    game holds it open: the folder's words, nothing run, and the way back
    kept; chosen again, the folder keeps it too; put back, as chosen."""
    name = "folder, a read failing once after a reset"
    choose_folder(page, name, sample)
    page.click_and_wait("reset")
    set_faults(page, {"read": "ZK.CFG"})
    page.click_and_wait("save")
    set_faults(page, None)
    status = status_of(page, "save")
    if ("ZK.CFG could not be read from the folder" not in status
            or "holding it open" not in status or "Nothing was run" not in status):
        fail(f"{name}: the status says \"{status}\"")
    if not page.driver.find_elements(By.ID, "put-back"):
        fail(f"{name}: the way back is withdrawn")
    chosen = choose_folder_again(page, name)
    if "way back for this folder is kept" not in chosen:
        fail(f"{name}: chosen again, the page says \"{chosen}\"")
    page.click_and_wait("put-back")
    if folder_bytes(page) != sample:
        fail(f"{name}: put back, the folder is not as chosen")
    print(f"{name}: said in the folder's words, the way back kept: passed")


def check_untouched_switches_follow(page, native, sample):
    """The game makes ZK.CFG in a folder chosen without one, and the player
    switches only the frame limiter: the save changes only that, the other
    switches follow the file, and the page says that ZK.CFG changed."""
    name = "folder, a save after the game made ZK.CFG"
    no_settings = without_settings(sample)
    choose_folder(page, name, no_settings)
    game = b"\x00\x01\x01\x00"
    write_into_folder(page, name, "ZK.CFG", game)
    page.by_id("frame-limiter").click()
    page.click_and_wait("save")
    since = dict(no_settings, **{"ZK.CFG": game})
    wanted = expected_run(native, "save", since, ["frame-limiter"])["files"]
    status = status_of(page, "save")
    if folder_bytes(page) != wanted or "ZK.CFG has changed" not in status:
        fail(f"{name}: ZK.CFG holds {list(folder_bytes(page).get('ZK.CFG', b''))}, not "
             f"{list(wanted['ZK.CFG'])}; the status says \"{status}\"")
    if page.settings() != (False, True, False):
        fail(f"{name}: the switches show {page.settings()}, not what ZK.CFG holds")
    print(f"{name}: only the player's change, the others as the file: passed")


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
    """After each press by the keyboard: the outcome and the links in view,
    the focus on what it said, where Enter again does nothing; every
    control a tap's size."""
    name = f"file chooser at {size[0]}x{size[1]}"
    page = Page("file://" + page_path, downloads, size=size)
    with contextlib.closing(page), game_folder(sample) as folder:
        page.choose_game(folder, sorted(sample))
        button = page.by_id("reset")
        page.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", button)
        for press in range(8):
            press_by_keyboard(page, "reset", f"{name}, Enter number {press + 1}")
            for shown in ("reset-status", "download-links"):
                if not in_view(page, shown):
                    fail(f"{name}: #{shown} is out of view after the press")
        if page.log().count("> zkreset") != 8:
            fail(f"{name}: 8 presses of Enter ran zkreset {page.log().count('> zkreset')} times")
        if size[0] <= 400:
            for control, selector in TAPPED.items():
                found = page.driver.find_elements(By.CSS_SELECTOR, selector)
                if not found:
                    fail(f"{name}: no {control} to measure ({selector})")
                for one in found:
                    if one.rect["width"] < 44 or one.rect["height"] < 44:
                        fail(f"{name}: {control} is {one.rect['width']:.0f} x "
                             f"{one.rect['height']:.0f} CSS pixels, less than 44 x 44")
    # A refusal offers nothing that scrolls along: pressed with Reset at the
    # bottom edge of the window, its status is still brought into view.
    refused = dict(sample, **{"PARTY.ZKD": formed(sample["PARTY.ZKD"])})
    with contextlib.closing(page := Page("file://" + page_path, downloads, size=size)), \
            game_folder(refused) as folder:
        page.choose_game(folder, sorted(refused))
        # Enter as a key of the keyboard, to the button focused where it
        # stands: a driver's keys to an element would scroll it into view.
        page.driver.execute_script(
            "const button = document.getElementById('reset');"
            "window.scrollBy(0, button.getBoundingClientRect().bottom - innerHeight);"
            "button.focus({ preventScroll: true });")
        before = page.outcomes()
        ActionChains(page.driver).send_keys(Keys.ENTER).perform()
        wait_until("the refusal", lambda: page.outcomes() > before)
        if not in_view(page, "reset-status"):
            fail(f"{name}: a refusal's status, pressed at the window's bottom edge, is out of view")
    print(f"{name}: the outcome in view, the focus on it, Enter again nothing, every "
          "control a tap's size; a refusal's status in view: passed")


# The words a player sees above the Reset button as the page opens (text
# in a closed <details>, a hidden element or a script has no box), and
# where the button ends, from the top of the page.
FIRST_SCREEN = """
const reset = document.getElementById("reset");
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
let words = 0;
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  if (reset.contains(node) || reset.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING) {
    break;
  }
  if (node.parentElement.getClientRects().length > 0) {
    words += node.textContent.split(/\\s+/).filter(Boolean).length;
  }
}
return [words, reset.getBoundingClientRect().bottom + scrollY, innerHeight];
"""
FIRST_SCREEN_WORDS = 150


def check_first_screen(page_path, downloads):
    """As the page opens, what it does, the warning, the choice and the
    press come first: at most 150 words before the Reset button, which
    ends on the first screen of a desktop and within the first two of a
    phone, with the folder picker and without it."""
    for size, screens in (((1280, 900), 1), ((390, 844), 2)):
        for picker, before in (("with", ""), ("without", "window.showDirectoryPicker = undefined;")):
            name = f"the first screen at {size[0]}x{size[1]}, {picker} the folder picker"
            page = Page("file://" + page_path, downloads, before_page=before, size=size)
            with contextlib.closing(page):
                words, bottom, height = page.driver.execute_script(FIRST_SCREEN)
            if words > FIRST_SCREEN_WORDS:
                fail(f"{name}: {words} words stand before the Reset button, more than "
                     f"{FIRST_SCREEN_WORDS}")
            if bottom > screens * height:
                fail(f"{name}: the Reset button ends {bottom:.0f} px down, past "
                     f"{screens} screen(s) of {height} px")
            print(f"{name}: {words} words before the Reset button, which ends at "
                  f"{bottom:.0f} px of {screens * height}: passed")


def drag_onto_page(page, paths):
    """Drags files and folders of the disk onto the page, as a file manager
    does (Chromium's Input.dispatchDragEvent), and drops them."""
    data = {"items": [], "files": paths, "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        page.driver.execute_cdp_cmd("Input.dispatchDragEvent",
                                    {"type": kind, "x": 200, "y": 200, "data": data})


def check_folder_dropped(page_path, downloads, sample):
    """A folder dragged from the disk onto the page is chosen, read only
    until the player allows writing (a drop is no gesture that may ask):
    Reset and Save wait, the button that asks is offered, and nothing on
    disk changes. Two folders, or a folder with a file, choose nothing and
    say so, the folder before kept."""
    name = "chromium, a folder dragged onto the page"
    page = Page("file://" + page_path, downloads)
    with contextlib.closing(page), game_folder(sample) as folder, game_folder(sample) as other:
        drag_onto_page(page, [folder])
        wait_until("the dropped folder", lambda: page.by_id("chosen").text.startswith("From the folder"))
        chosen = page.by_id("chosen").text
        if "may not write into" not in chosen or page.by_id("reset").is_enabled() \
                or page.by_id("save").is_enabled() or not page.by_id("allow-writing").is_displayed():
            fail(f"{name}: it says \"{chosen}\", and is not read only with the button that asks")
        for paths, said in (([folder, other], "2 folders were dropped"),
                            ([folder, os.path.join(other, "PARTY.ZKD")], "a folder and files were dropped")):
            drag_onto_page(page, paths)
            wait_until(f"the refusal of {said}", lambda: said in page.by_id("chosen").text)
        if read_folder(folder) != sample:
            fail(f"{name}: the folder on disk changed")
        print(f"{name}: chosen, read only until allowed, nothing written; two folders, or a "
              "folder and a file, refused: passed")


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
# Its performance is a time, measured by bench/page_bench.py: on a machine
# busy with other work its score moves, and a test times nothing.
LIGHTHOUSE_SCORES = {"accessibility": 1.0, "best-practices": 1.0, "seo": 1.0}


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
    no_settings = without_settings(sample)
    defaults = (True, False, True)
    cases = [
        chooser_case(native, "the sample game", sample, "reset", shown=defaults,
                     says=[("log", "Game map reset.  Start Thalvenor and form a new party.")]),
        chooser_case(native, "lower-case names",
                     {name.lower(): content for name, content in no_settings.items()},
                     "reset", shown=defaults),
        chooser_case(native, "two names for the party file, neither exact",
                     {"Party.zkd": sample["PARTY.ZKD"], "party.zkd": sample["PARTY.ZKD"],
                      "KORVALD.ZKD": sample["KORVALD.ZKD"]}, "reset", shown=defaults),
        chooser_case(native, "no ZK.CFG", no_settings, "save", switches=["autosave"], shown=defaults,
                     says=[("chosen", "No ZK.CFG was chosen"),
                           ("save_status", "made from the upgrade's defaults"),
                           ("offers", "Made from the upgrade's defaults")],
                     gives={"ZK.CFG": b"\x01\x01\x01\x00"}),
        # Kept open as a player keeps it.
        several_presses_case(native, sample),
        returned_case(native, sample),
        put_in_place_case(native, sample),
        settings_changed_case(native, sample),
        too_large_case(sample),
        busy_case(sample),
        dropped_case(native, sample),
    ]
    downloads = tempfile.mkdtemp()
    served = tempfile.mkdtemp()
    # Firefox, which has no folder picker, does the file chooser's cases
    # meanwhile, into a downloads folder of its own: the browsers mostly wait.
    firefox_downloads = tempfile.mkdtemp()
    perform, firefox_requests = perform_in_firefox(page_path, firefox_downloads)
    firefox_done = in_background(
        lambda: run_cases("firefox", cases + [leaving_case(sample)], perform))

    # WebKit, the engine of Safari and of every browser on an iPhone or iPad
    # (no folder picker, and no window as narrow as a phone's), meanwhile too:
    # its downloads are read from the page, not from a folder.
    def webkit_cases():
        page = Page("file://" + page_path, downloads, size=(1280, 900), engine="webkit")
        try:
            run_cases("webkit", cases, lambda plans: [perform_plan(page, plan) for plan in plans])
        finally:
            page.close()

    webkit_done = in_background(webkit_cases)
    pages = []
    try:
        page = Page("file://" + page_path, downloads)
        pages.append(page)
        check_accessible_names(page)
        run_cases("chromium", cases, lambda plans: [perform_plan(pages[0], plan) for plan in plans])

        shutil.copy(page_path, os.path.join(served, "page.html"))
        server = serve(served)
        page = Page(f"http://127.0.0.1:{server.server_port}/page.html", downloads,
                    before_page=FAULTY_FOLDER)
        pages.append(page)
        check_folder_run(page, native, "the sample game reset", sample, "reset")
        check_folder_run(page, native, "a save that makes ZK.CFG", no_settings, "save",
                         ["autosave"])
        check_party_formed_since_choosing(page, sample)
        check_untouched_switches_follow(page, native, sample)
        check_putting_back(page, native, sample)
        check_game_saving_during_a_press(page, sample)
        check_one_way_back(page, sample)
        check_read_failing_once(page, sample)
        run_cases("chromium", [leaving_case(sample)],
                  lambda plans: [perform_plan(page, plan) for plan in plans])
        check_folder_write_failing(page, native, sample)
        check_failed_save_makes_no_file(page, sample)
        check_accessibility(page_path, downloads, sample)
        check_lighthouse(page.url)
        check_choice_in_view(page.url, downloads, sample)
        check_without_webassembly(page_path, downloads)
        check_first_screen(page_path, downloads)
        check_folder_dropped(page_path, downloads, sample)
        for size in ((1280, 900), (390, 844), (320, 568)):
            check_where_a_player_looks(page_path, downloads, sample, size)
        webkit_done()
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

    try:
        firefox_done()
    finally:
        shutil.rmtree(downloads)
        shutil.rmtree(firefox_downloads)

    # Nothing but the page itself was asked for. blob: links are the page's
    # own downloads, and data: is no request that leaves the computer (Firefox
    # loads a built-in font so).
    origins = ("file://" + page_path, "http://127.0.0.1:", "blob:", "data:")
    served_requests = [url for page in OPENED_PAGES for url in page.requests]
    strangers = [url for url in served_requests + firefox_requests if not url.startswith(origins)]
    if strangers:
        fail(f"the page made requests: {strangers}")
    print("no request left the page, and its policy blocked nothing: passed")
    print("PASSED: the page in Chromium, WebKit and Firefox ESR, as the native programs")


main()
