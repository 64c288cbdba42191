// Drives the web page in Debian's Firefox ESR (headless, over WebDriver
// BiDi, with no driver program) through a plan of file chooser cases, for
// tests/check_web_page.py, which judges what this reports.
// Usage: node drive_firefox.mjs PAGE_URL PLAN.json RESULTS.json DOWNLOAD_DIR
// Each case of the plan: {folder, names, action, switches}, action being
// "reset", "save" (after clicking the switches named) or "load".
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";

const TIME_LIMIT = 120_000; // milliseconds, for any one wait
const [url, planPath, resultsPath, downloads] = process.argv.slice(2);

// Collects what the page's policy blocks, from before the page's own scripts.
function watchForViolations() {
  window.violations = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    window.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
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

async function outcomes(page) {
  return page.$$eval("#log .outcome", (found) => found.length);
}

async function perform(page, step) {
  await page.goto(url);
  const input = await page.$("#choose-files");
  await input.uploadFile(...step.names.map((name) => path.join(step.folder, name)));
  // Chosen, and the settings read: the switches can be saved, or zkcfg's
  // report says why not.
  await page.waitForFunction(
    () => !document.getElementById("save").disabled || document.querySelector("#log .outcome"),
    { timeout: TIME_LIMIT },
  );
  const shown = await page.$$eval("#settings input", (boxes) => boxes.map((box) => box.checked));
  const saveEnabled = await page.$eval("#save", (button) => !button.disabled);
  const before = await outcomes(page);
  if (step.action !== "load") {
    for (const id of step.switches) {
      await page.click(`#${id}`);
    }
    await page.click(`#${step.action}`);
    await page.waitForFunction(
      (count) => document.querySelectorAll("#log .outcome").length > count,
      { timeout: TIME_LIMIT },
      before,
    );
  }
  const files = {};
  for (const link of await page.$$("#download-links a")) {
    const name = await link.evaluate((element) => element.download);
    const file = path.join(downloads, name);
    await link.click();
    await waitForFile(file);
    files[name] = readFileSync(file).toString("base64");
    rmSync(file);
  }
  return {
    log: await page.$eval("#log", (log) => log.innerText),
    shown,
    save_enabled: saveEnabled,
    downloads: files,
    violations: await page.evaluate(() => window.violations),
  };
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
  const results = [];
  for (const step of JSON.parse(readFileSync(planPath, "utf8"))) {
    results.push(await perform(page, step));
  }
  writeFileSync(resultsPath, JSON.stringify({ results, requests }));
} finally {
  await browser.close();
}
