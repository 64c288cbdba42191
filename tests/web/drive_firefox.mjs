// Drives the web page in Debian's Firefox ESR (headless, over WebDriver
// BiDi, with no driver program) through plans of file chooser steps, for
// tests/check_web_page.py, which judges what this reports.
// Usage: node drive_firefox.mjs PAGE_URL PLANS.json RESULTS.json DOWNLOAD_DIR
// PLANS.json: { plans, scripts }. Each plan is a list of steps, as
// perform_plan in check_web_page.py takes them: ["open"], ["choose", folder,
// names], ["switch", id], ["press", id], ["press held", id], ["write",
// path, base64] and ["look"]; and Firefox's own: ["folder", folder, names]
// (the page opened anew with a folder picker, as Chromium's, that hands
// over the Origin Private File System's folder "game" holding those files),
// ["choose folder"], ["download originals"] (each file as it was) and
// ["reload"] (a reload started by the page's script, which reports the
// prompts it opened, each answered by leaving). scripts are the page
// scripts that hold runs back ("hold"), let them go ("go"), list the
// usable controls ("usable"), drop files ("drop"), fill the folder "game"
// ("fill", asynchronous), reload the page ("reload") and tell whether it
// is open anew ("fresh").
import { existsSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";

const TIME_LIMIT = 120_000; // milliseconds, for any one wait
const [url, plansPath, resultsPath, downloads] = process.argv.slice(2);
const { plans, scripts } = JSON.parse(readFileSync(plansPath, "utf8"));

// Collects what the page's policy blocks, from before the page's own scripts.
function watchForViolations() {
  window.violations = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    window.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
}

// A script as WebDriver runs one: the body of a function, run in the page.
function inPage(script) {
  return new Function(script);
}

// An asynchronous script as WebDriver runs one: its last argument is the
// function that ends it with its result.
function inPageAsync(script) {
  return new Function(
    "...args",
    `return new Promise((done) => (function () {\n${script}\n}).apply(null, [...args, done]));`,
  );
}

async function waitForFile(file) {
  const deadline = Date.now() + TIME_LIMIT;
  for (;;) {
    const partial = readdirSync(downloads).some((name) => name.endsWith(".part"));
    if (existsSync(file) && !partial) {
      return;
    }
    if (Date.now() > deadline) {
      throw new Error(`the download ${file} never arrived`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Drops the files on the page, as check_web_page.py's drop_files does.
async function drop(page, folder, names) {
  const contents = names.map((name) => readFileSync(path.join(folder, name)).toString("base64"));
  if (!(await page.evaluate(inPage(scripts.drop), names, contents))) {
    throw new Error("the browser, not the page, took a drop");
  }
  await page.waitForFunction(
    () =>
      document.getElementById("chosen").textContent !== "" &&
      !document.getElementById("choose-files").disabled,
    { timeout: TIME_LIMIT },
  );
}

async function outcomes(page) {
  return page.$$eval("#log .outcome", (found) => found.length);
}

// Chooses the files; the line that says what is chosen is emptied first, so
// that a choice the page never hears leaves it so.
async function choose(page, folder, names) {
  await page.$eval("#chosen", (line) => {
    line.textContent = "";
  });
  const input = await page.$("#choose-files");
  await input.uploadFile(...names.map((name) => path.join(folder, name)));
  await page.waitForFunction(
    () =>
      document.getElementById("chosen").textContent !== "" &&
      !document.getElementById("choose-files").disabled,
    { timeout: TIME_LIMIT },
  );
}

// Waits for an outcome line after the count of them before.
async function waitForOutcome(page, before) {
  await page.waitForFunction(
    (count) => document.querySelectorAll("#log .outcome").length > count,
    { timeout: TIME_LIMIT },
    before,
  );
}

async function press(page, id) {
  const before = await outcomes(page);
  await page.click(`#${id}`);
  await waitForOutcome(page, before);
}

async function pressHeld(page, id) {
  const before = await outcomes(page);
  await page.evaluate(inPage(scripts.hold));
  await page.click(`#${id}`);
  await page.waitForFunction(() => window.zkHeld.length > 0, { timeout: TIME_LIMIT });
  const usable = await page.evaluate(inPage(scripts.usable));
  await page.evaluate(inPage(scripts.go));
  await waitForOutcome(page, before);
  return { usable_during_run: usable };
}

// Writes the file anew, dated later than before, as the game would.
async function writeLater(file, text) {
  await new Promise((resolve) => setTimeout(resolve, 50));
  writeFileSync(file, Buffer.from(text, "base64"));
  const later = Date.now() / 1000 + 5;
  utimesSync(file, later, later);
}

// Fills the folder "game" of the Origin Private File System with the files,
// from a page of the page's own origin.
async function fillFolder(page, folder, names) {
  const files = Object.fromEntries(
    names.map((name) => [name, readFileSync(path.join(folder, name)).toString("base64")]),
  );
  const filled = await page.evaluate(inPageAsync(scripts.fill), files);
  if (filled !== true) {
    throw new Error(`the folder could not be filled: ${filled}`);
  }
}

// A folder picker there before the page's own scripts, as Chromium's is.
function folderPicker() {
  window.showDirectoryPicker = async () =>
    (await navigator.storage.getDirectory()).getDirectoryHandle("game");
}

async function chooseFolder(page) {
  await page.click("#choose-folder");
  await page.waitForFunction(
    () =>
      document.getElementById("chosen").textContent.startsWith("From the folder") &&
      !document.getElementById("reset").disabled,
    { timeout: TIME_LIMIT },
  );
}

async function downloadOriginals(page) {
  for (const link of await page.$$("#original-links a")) {
    const file = path.join(downloads, await link.evaluate((element) => element.download));
    await link.click();
    await waitForFile(file);
    rmSync(file);
  }
}

// Whether the page is open anew, nothing chosen; a page still leaving
// answers no question.
async function freshlyLoaded(page) {
  try {
    return await page.evaluate(inPage(scripts.fresh));
  } catch {
    return false;
  }
}

// A reload as a player's would be, started by the page's own script (not
// by the driver, which would answer a prompt itself): the prompts it opened.
async function reload(page, dialogs) {
  dialogs.length = 0;
  await page.evaluate(inPage(scripts.reload));
  const deadline = Date.now() + TIME_LIMIT;
  await new Promise((resolve) => setTimeout(resolve, 200));
  while (!(await freshlyLoaded(page))) {
    if (Date.now() > deadline) {
      throw new Error("the page never loaded again");
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { dialogs: [...dialogs] };
}

async function look(page) {
  const text = (id) => page.$eval(`#${id}`, (found) => found.textContent);
  const seen = {
    log: await page.$eval("#log", (log) => log.innerText),
    chosen: await text("chosen"),
    reset_status: await text("reset-status"),
    save_status: await text("save-status"),
    shown: await page.$$eval("#settings input", (boxes) => boxes.map((box) => box.checked)),
    save_enabled: await page.$eval("#save", (button) => !button.disabled),
    put_back: (await page.$("#put-back")) !== null,
    offers: await page.$$eval(".offers", (areas) =>
      areas.map((area) => area.innerText).join("\n"),
    ),
    focus: await page.evaluate(() => document.activeElement.id),
  };
  const files = {};
  for (const link of await page.$$("#download-links a")) {
    const name = await link.evaluate((element) => element.download);
    const file = path.join(downloads, name);
    await link.click();
    await waitForFile(file);
    files[name] = readFileSync(file).toString("base64");
    rmSync(file);
  }
  return { ...seen, downloads: files };
}

// Does a plan's steps; returns what each "look", "press held" and "reload"
// found, and adds what the policy blocked in each page opened to violations.
// The folder picker's script, where one is there for the pages opened next.
let picker = null;
async function perform(page, plan, violations, dialogs) {
  const found = [];
  const open = async () => {
    violations.push(...(await page.evaluate(() => window.violations || [])));
    await page.goto(url);
  };
  for (const [kind, ...args] of plan) {
    if (kind === "open" || kind === "folder") {
      if (picker !== null) {
        await page.removeScriptToEvaluateOnNewDocument(picker);
        picker = null;
      }
      if (kind === "folder") {
        await fillFolder(page, ...args);
        picker = (await page.evaluateOnNewDocument(folderPicker)).identifier;
      }
      await open();
    } else if (kind === "choose folder") {
      await chooseFolder(page);
    } else if (kind === "download originals") {
      await downloadOriginals(page);
    } else if (kind === "reload") {
      found.push(await reload(page, dialogs));
    } else if (kind === "choose") {
      await choose(page, ...args);
    } else if (kind === "drop") {
      await drop(page, ...args);
    } else if (kind === "switch") {
      await page.click(`#${args[0]}`);
    } else if (kind === "press") {
      await press(page, args[0]);
    } else if (kind === "press held") {
      found.push(await pressHeld(page, args[0]));
    } else if (kind === "write") {
      await writeLater(...args);
    } else if (kind === "look") {
      found.push(await look(page));
    } else {
      throw new Error(`no such step: ${kind}`);
    }
  }
  return found;
}

const browser = await puppeteer.launch({
  browser: "firefox",
  executablePath: process.env.ZK_FIREFOX || "/usr/bin/firefox-esr",
  headless: true,
  extraPrefsFirefox: {
    "browser.download.dir": downloads,
    "browser.download.folderList": 2,
    "browser.download.useDownloadDir": true,
    "browser.download.always_ask_before_handling_new_types": false,
  },
});
try {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  await page.evaluateOnNewDocument(watchForViolations);
  // Every prompt is answered by leaving, once heard.
  const dialogs = [];
  page.on("dialog", async (dialog) => {
    dialogs.push(dialog.type());
    await dialog.accept();
  });
  const results = [];
  const violations = [];
  for (const plan of plans) {
    results.push(await perform(page, plan, violations, dialogs));
    violations.push(...(await page.evaluate(() => window.violations || [])));
  }
  writeFileSync(resultsPath, JSON.stringify({ results, requests, violations }));
} finally {
  await browser.close();
}
