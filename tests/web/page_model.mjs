// The page's rules, tried in node against a model of the player's disk: the
// page's own modules (web/app.js, update.js, effects.js and folder.js), on
// in-memory folders that serve the handle API the page uses, the programs
// being the native build's. fast-check tries thousands of orders of the
// player's actions (choosing a folder or files, switching, Reset, Save, Put
// back, putting a download in place) with the game's own writes and failed
// calls at any point of a press, a read and a write included; after every
// action it checks what the page claims, what it wrote and what it keeps.
// Then the findings of the players who tried it, each a case of its own.
//
// Usage: node page_model.mjs ZKRESET ZKCFG MAKE_SAMPLE_GAME
// It tries the seeds 1, 2 and 3 (ZK_MODEL_SEED tries another alone) and
// ZK_MODEL_RUNS orders of each (5000); a failure is shrunk and printed with
// its seed. ZK_MODEL_ACTIONS, a
// counterexample as printed, tries that alone; ZK_MODEL_TRACE=1 shows each
// call the page makes on the folder.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import fc from "fast-check";

import { startApp } from "../../web/app.js";
import { controls, leavingLoses } from "../../web/controls.js";
import { performer } from "../../web/effects.js";
import { configFiles, sameBytes, sameFiles } from "../../web/names.js";
import { settingsFromMenu, settingsRun } from "../../web/programs.js";
import { reportText, sayable } from "../../web/words.js";

const [zkreset, zkcfg, makeSampleGame] = process.argv.slice(2).map((path) => resolve(path));
if (process.argv.length !== 5) {
  console.log("usage: node page_model.mjs ZKRESET ZKCFG MAKE_SAMPLE_GAME");
  process.exit(2);
}
const scratch = mkdtempSync(join(tmpdir(), "zk-page-model-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

function fail(message) {
  throw new Error(message);
}

// ---- The programs: the native build's, each run once for each input.

const PROGRAMS = { zkreset, zkcfg };
const runs = new Map();
let runCount = 0;

function runKey(run, files) {
  const hash = createHash("sha1");
  hash.update(`${run.program}\0${run.args.join(" ")}\0${run.input}\0`);
  for (const name of [...files.keys()].sort()) {
    hash.update(`${name}\0${files.get(name).length}\0`);
    hash.update(files.get(name));
  }
  return hash.digest("hex");
}

function runNatively(run, files) {
  const key = runKey(run, files);
  if (runs.has(key)) {
    return runs.get(key);
  }
  const folder = join(scratch, `run-${runCount++}`);
  rmSync(folder, { recursive: true, force: true });
  writeFolder(folder, files);
  const done = spawnSync(PROGRAMS[run.program], run.args, {
    cwd: folder,
    input: run.input,
    timeout: 60000,
    maxBuffer: 1 << 20,
  });
  if (done.error) {
    throw done.error;
  }
  const after = new Map();
  for (const name of readdirSync(folder)) {
    after.set(name, new Uint8Array(readFileSync(join(folder, name))));
  }
  rmSync(folder, { recursive: true, force: true });
  const output = done.stdout.toString();
  const errors = done.stderr.toString();
  const result = { status: done.status, output, errors, printed: output + errors, files: after };
  runs.set(key, result);
  return result;
}

function writeFolder(folder, files) {
  mkdirSync(folder, { recursive: true });
  for (const [name, bytes] of files) {
    writeFileSync(join(folder, name), bytes);
  }
}

function sampleGame() {
  const folder = mkdtempSync(join(scratch, "sample-"));
  const made = spawnSync(makeSampleGame, [folder]);
  if (made.status !== 0) {
    fail(`make_sample_game ended with ${made.status}`);
  }
  const files = new Map();
  for (const name of readdirSync(folder)) {
    files.set(name, new Uint8Array(readFileSync(join(folder, name))));
  }
  return files;
}

// What the native programs make of the files a press read, found from the
// player's own view, never from the page's plan: zkreset -d, or zkcfg
// answering the number of each setting that the player switched to other
// than the file holds, then 4.
const MENU_NUMBERS = { "midi-music": 1, autosave: 2, "frame-limiter": 3 };
function nativeResult(kind, read, switched) {
  if (kind === "reset") {
    return runNatively({ program: "zkreset", args: ["-d"], input: "" }, read);
  }
  const held = nativeSettings(read);
  if (held === null) {
    return null;
  }
  const answers = Object.entries(MENU_NUMBERS)
    .filter(([id]) => id in switched && switched[id] !== held[id])
    .map(([, number]) => `${number}\n`);
  return runNatively({ program: "zkcfg", args: [], input: `${answers.join("")}4\n` }, read);
}

// Every file a reset or a save wrote into the folder, and every download it
// offers, holds byte for byte what the native program makes of the files
// that press read.
function checkAgainstPrograms(page, kind, switched, readsBefore, report, action) {
  const read = page.reads[page.reads.length - 1];
  if (page.reads.length === readsBefore || !read) {
    return;
  }
  const result = nativeResult(kind, read, switched);
  const made = (name) => (result && result.status === 0 ? result.files.get(name) : undefined);
  for (const entry of page.world.log.filter((logged) => logged.kind === "replace")) {
    if (!sameBytes(entry.after, made(entry.name))) {
      fail(`${action}: the page wrote ${entry.name} other than ${kind === "reset" ? "zkreset" : "zkcfg"} makes of the files the press read`);
    }
  }
  const { account } = page.app.state();
  // A press that failed offers nothing new: what it keeps is an earlier one's.
  for (const [name, offer] of report.failed ? [] : account.downloads) {
    const changedNow = result && result.files.has(name) && !sameBytes(read.get(name), result.files.get(name));
    if (changedNow && !sameBytes(offer.bytes, made(name))) {
      fail(`${action}: the download of ${name} is not what the program makes of the files the press read`);
    }
  }
}

// A control that the page does not offer changes nothing when used.
function checkRefused(page, event, action) {
  const before = page.app.state();
  page.app.dispatch(event);
  if (page.app.state() !== before) {
    fail(`${action}: ${JSON.stringify(event.type)} changed the page, though its control is not offered`);
  }
}

// ---- The disk: folders of files, and the handle API the page uses.

function domError(name, message = name) {
  const error = new Error(message);
  error.name = name;
  return error;
}

// The world: the folders, and what happens at the page's next calls: the
// game writing a file, or a call failing. Game writes are never made
// between the page's last look at a file and its close, the one moment
// that the handle API leaves open (no call there compares and replaces).
function newWorld(sample) {
  const world = {
    folders: [],
    calls: 0,
    planned: [],
    log: [], // what the page did to the disk in the action under way
    pageWrites: new Map(), // by folder and name: the page's last bytes written
    // By folder and name: the bytes before the page's first write, and
    // before its first write since the game last wrote the file, which is
    // what putting back restores.
    firstOriginals: new Map(),
    wayBackOriginals: new Map(),
    gameSince: new Set(), // folder/name that the game or the player wrote since the page did
    runFaults: [], // what becomes of the page's next runs: null (as the program), "throw", "report"
    abortFault: null, // how the writables' abort fails: null, "rejects", "throws"
  };
  const withoutConfig = new Map([...sample].filter(([name]) => name !== "ZK.CFG"));
  // Two copies of one game share a name: the page tells them apart by the
  // folder itself.
  world.folders.push(newFolder(0, "A", sample), newFolder(1, "B", withoutConfig), newFolder(2, "A", sample));
  return world;
}

function newFolder(id, name, files) {
  return { id, name, files: new Map([...files].map(([file, bytes]) => [file, { bytes, version: 0 }])) };
}

function fileKey(folder, name) {
  return `${folder.id}/${name}`;
}

// The game (or the player) writes a file: never through the page. Bytes
// the file holds already change nothing that the page can tell, but the
// file's date, which Chromium's chosen files see.
function writeFromOutside(world, folder, name, bytes) {
  const file = folder.files.get(name);
  if (!file || !sameBytes(file.bytes, bytes)) {
    world.gameSince.add(fileKey(folder, name));
  }
  folder.files.set(name, { bytes, version: (file ? file.version : 0) + 1 });
}

const OPEN_WINDOW = new Set(["close", "removeEntry"]);

// Each plan comes at the first call from its place on where it can: a
// game write at any call but in the open moment, a failure at a call of
// its kind.
async function pageCall(world, kind, name, folder) {
  const index = world.calls++;
  if (world.onCall) {
    world.onCall(kind);
  }
  if (process.env.ZK_MODEL_TRACE) {
    console.log(`call ${index} ${kind} ${name || ""}`);
  }
  for (const plan of world.planned.filter((planned) => !planned.done && planned.at <= index)) {
    if (plan.game && !OPEN_WINDOW.has(kind)) {
      plan.done = true;
      if (plan.game.bytes === null) {
        removeFromOutside(world, plan.game.folder, plan.game.name);
      } else {
        writeFromOutside(world, plan.game.folder, plan.game.name, plan.game.bytes);
      }
    }
    if (plan.fail && plan.fail === kind) {
      plan.done = true;
      throw domError(kind === "getFile" ? "NotReadableError" : "InvalidStateError", `${kind} failed`);
    }
    // The folder removed, or the page's access to it withdrawn, from then on.
    if (plan.unreachable) {
      plan.done = true;
      plan.unreachable.folder.unreachable = plan.unreachable.error;
    }
  }
  await Promise.resolve();
  if (folder && folder.unreachable) {
    throw domError(folder.unreachable);
  }
  return name;
}

// What the page does to a file, logged and checked as it happens: the page
// may change a file only while it holds what the press read.
function pageChanges(world, folder, name, kind, after) {
  const before = folder.files.get(name);
  const key = fileKey(folder, name);
  const held = kind === "create" ? null : before ? before.bytes : null;
  world.log.push({ folder, name, kind, before: before ? before.bytes : null, after });
  if (!world.firstOriginals.has(key)) {
    world.firstOriginals.set(key, held);
  }
  if (!world.wayBackOriginals.has(key) || world.gameSince.has(key)) {
    world.wayBackOriginals.set(key, held);
  }
  if (kind !== "create") {
    world.pageWrites.set(key, after);
  }
  // A file the page made is the page's from then on, until the game writes it.
  world.gameSince.delete(key);
}

function fileHandle(world, folder, name) {
  return {
    kind: "file",
    name,
    async getFile() {
      await pageCall(world, "getFile", name, folder);
      const file = folder.files.get(name);
      if (!file) {
        throw domError("NotFoundError");
      }
      const bytes = file.bytes;
      return { name, size: bytes.length, arrayBuffer: async () => bytes.slice().buffer };
    },
    async createWritable() {
      await pageCall(world, "createWritable", name, folder);
      let buffer = new Uint8Array(0);
      return {
        async write(bytes) {
          await pageCall(world, "write", name, folder);
          buffer = bytes.slice();
        },
        async close() {
          await pageCall(world, "close", name, folder);
          pageChanges(world, folder, name, "replace", buffer);
          const file = folder.files.get(name);
          folder.files.set(name, { bytes: buffer, version: (file ? file.version : 0) + 1 });
        },
        abort() {
          if (world.abortFault === "throws") {
            throw new TypeError("abort is not a function");
          }
          return world.abortFault === "rejects" ? Promise.reject(domError("InvalidStateError")) : Promise.resolve();
        },
      };
    },
  };
}

function folderHandle(world, folder) {
  return {
    kind: "directory",
    name: folder.name,
    record: folder,
    async *entries() {
      await pageCall(world, "entries", undefined, folder);
      for (const name of [...folder.files.keys()]) {
        yield [name, fileHandle(world, folder, name)];
      }
    },
    async getFileHandle(name, options = {}) {
      await pageCall(world, "getFileHandle", name, folder);
      if (!folder.files.has(name)) {
        if (!options.create) {
          throw domError("NotFoundError");
        }
        pageChanges(world, folder, name, "create", new Uint8Array(0));
        folder.files.set(name, { bytes: new Uint8Array(0), version: 0 });
      }
      return fileHandle(world, folder, name);
    },
    async removeEntry(name) {
      await pageCall(world, "removeEntry", name, folder);
      if (!folder.files.has(name)) {
        throw domError("NotFoundError");
      }
      pageChanges(world, folder, name, "remove", null);
      folder.files.delete(name);
    },
    async isSameEntry(other) {
      if (folder.unreachable) {
        throw domError(folder.unreachable);
      }
      return Boolean(other) && other.record === folder;
    },
  };
}

// Chosen files, as a browser gives them: Firefox reads a chosen file as it
// is now; Chromium and WebKit refuse one that changed since it was chosen.
function chosenFiles(folder, engine) {
  return [...folder.files].map(([name, file]) => {
    const version = file.version;
    return {
      name,
      size: file.bytes.length,
      async arrayBuffer() {
        const now = folder.files.get(name);
        if (!now || (engine === "chromium" && now.version !== version)) {
          throw domError("NotReadableError");
        }
        return now.bytes.slice().buffer;
      },
    };
  });
}

// ---- The page, on that disk.

// A run as the page's module would end it: the native program's, or, where
// the world plans it, one that cannot start (throws) or that ends with a
// fatal report, as a full disk would make it.
function pageRun(world, run, files) {
  const fault = world.runFaults.shift();
  if (fault === "throw") {
    throw new Error("the programs' module could not start");
  }
  const result = runNatively(run, files);
  if (fault === "report") {
    const errors = "ZK.CFG: Could not write to file\nZK.CFG: No space left on device\n";
    return { ...result, status: 255, errors, printed: result.output + errors, files: new Map(files) };
  }
  return result;
}

function startPage(world) {
  const focused = [];
  const reads = [];
  const perform = performer({
    runProgram: async (run, files) => pageRun(world, run, files),
    focus: (section) => focused.push(section),
  });
  const watched = async (effect) => {
    const found = await perform(effect);
    if (found && found.type === "read") {
      reads.push(found.files);
    }
    return found;
  };
  const app = startApp({ runnable: true, folderPicker: true }, watched, () => {});
  return { app, world, focused, reads };
}

// ---- What the page must hold to, after every action.

// What a press's report holds of the files on disk: its record of what
// became of each file, by name (update.js's fates), and whether its outcome
// is one that changed nothing. The words are words.js's, held apart.
const NOTHING_CHANGED = new Set([
  "refused", "none", "not-run", "stopped", "settings-failure", "reset-missing", "read-failed",
  "changed-since-read", "nothing-put-back",
]);
function claimsOf(report) {
  const fated = (fate) => Object.keys(report.fates).filter((name) => report.fates[name] === fate);
  return {
    written: fated("written"),
    putBack: fated("put back"),
    removed: fated("removed"),
    asBefore: fated("as before"),
    notThere: fated("not there"),
    leftEmpty: fated("left empty"),
    nothing: NOTHING_CHANGED.has(report.outcome.say),
  };
}

function bytesOn(folder, name) {
  const file = folder.files.get(name);
  return file ? file.bytes : null;
}

// The files the page changed in the action, by folder and name: those that
// hold what the page last did to them, and held something else before. A
// file made and removed again is no change, nor one the game wrote since.
function netChanges(world) {
  const changed = new Map();
  for (const entry of world.log) {
    const key = fileKey(entry.folder, entry.name);
    const first = changed.get(key);
    changed.set(key, { ...entry, before: first ? first.before : entry.before });
  }
  return [...changed.values()].filter((entry) => {
    const now = bytesOn(entry.folder, entry.name);
    return sameBytes(now, entry.after) && !sameBytes(entry.before, now);
  });
}

// The clauses in which the words name a file by what became of it, by the
// outcome's kind and the fate, each with the list of names it holds.
const CLAUSES = {
  written: { written: /(?:Reset done|Settings saved): (.+?) written into the game folder\./ },
  "put-back": {
    "put back": /Put back: (.+?) (?:is as it was|are as they were) before/,
    removed: /(?:Put back: |; )([^;:]+?), which the page made, (?:is|are) removed/,
  },
  "write-failed": {
    written: /(?:\.|\)) Written(?: before that)?: (.+?)\.(?:\s|$)/,
    "put back": /(?:\.|\)) Put back(?: before that)?: (.+?)\.(?:\s|$)/,
    "as before": /(?:As they were|As the page wrote them): (.+?)\.(?:\s|$)/,
    "not there": /Still not there: (.+?)\.(?:\s|$)/,
    "left empty": /Left empty, since the page could not remove (?:it|them): (.+?)\.(?:\s|$)/,
    "changed by the game": /^(.+?) changed in the folder while the page worked/,
  },
  "changed-since-read": { "changed by the game": /^(.+?) changed in the folder while the page worked/ },
};

function names(list) {
  return list.split(/, | and /).filter(Boolean);
}

// The words hold the record: each file named in the clause for what became
// of it, and no file said so that the record does not say so. A file that
// the game changed meanwhile is also among those the page left as they were.
function checkWords(report, action) {
  const text = reportText(report);
  const clauses = CLAUSES[report.outcome.say] || {};
  const fates = Object.entries(report.fates);
  if (fates.length > 0 && !CLAUSES[report.outcome.say]) {
    fail(`${action}: a ${report.outcome.say} names what became of files, and its words have no clause for it`);
  }
  for (const [fate, pattern] of Object.entries(clauses)) {
    const found = text.match(pattern);
    const said = new Set(found && found[1] !== "none" ? names(found[1]) : []);
    for (const [name, its] of fates) {
      if (its === fate && !said.has(name)) {
        fail(`${action}: ${name} is ${fate}, and the words do not say so: "${text}"`);
      }
    }
    for (const name of said) {
      const its = report.fates[name];
      if (its !== fate && !(fate === "as before" && its === "changed by the game")) {
        fail(`${action}: the words say ${name} is ${fate}, and it is ${its || "not named"}: "${text}"`);
      }
    }
  }
}

function checkStatus(page, report, action) {
  const { world } = page;
  const claims = claimsOf(report);
  checkWords(report, action);
  report = { ...report, text: reportText(report) };
  const changes = netChanges(world);
  const said = new Set([...claims.written, ...claims.putBack, ...claims.removed, ...claims.leftEmpty]);
  for (const change of changes) {
    if (!said.has(change.name)) {
      fail(`${action}: the page changed ${change.name} and the status does not say so: "${report.text}"`);
    }
  }
  if (claims.nothing && changes.length > 0) {
    fail(`${action}: "${report.text}", but the page changed ${changes.map((c) => c.name)}`);
  }
  const folder = page.app.state().account.folder?.record;
  for (const name of [...claims.written, ...claims.putBack]) {
    const last = world.log.filter((entry) => entry.name === name && entry.kind === "replace").pop();
    if (!folder || !last || !sameBytes(bytesOn(folder, name), last.after)) {
      fail(`${action}: the status says ${name} was written, and the folder does not hold it: "${report.text}"`);
    }
  }
  for (const name of claims.putBack) {
    if (!sameBytes(bytesOn(folder, name), world.wayBackOriginals.get(fileKey(folder, name)))) {
      fail(`${action}: ${name} is said to be put back, and is not as it was: "${report.text}"`);
    }
  }
  for (const name of [...claims.removed, ...claims.notThere]) {
    if (folder && folder.files.has(name)) {
      fail(`${action}: the status says ${name} is not there, and it is: "${report.text}"`);
    }
  }
  for (const name of claims.leftEmpty) {
    if (!folder || bytesOn(folder, name)?.length !== 0) {
      fail(`${action}: the status says ${name} was left empty: "${report.text}"`);
    }
  }
  // A write that failed leaves no file that was not there, or says so.
  const changedNames = new Set(changes.map((change) => change.name));
  for (const entry of world.log.filter((logged) => logged.kind === "create")) {
    if (changedNames.has(entry.name) && !said.has(entry.name)) {
      fail(`${action}: the page made ${entry.name} and left it, unsaid: "${report.text}"`);
    }
  }
}

// The page never changes a file that holds anything else than the press
// read: every change's "before" is what the press's read found.
function checkNothingOverwritten(page, action) {
  const read = page.reads[page.reads.length - 1];
  const made = new Set();
  for (const entry of page.world.log) {
    if (entry.kind === "create") {
      made.add(entry.name);
      continue;
    }
    if (made.has(entry.name)) {
      continue; // the page's own new file, written or removed again
    }
    const wanted = read ? (read.get(entry.name) ?? null) : undefined;
    if (!sameBytes(entry.before, wanted)) {
      fail(`${action}: the page wrote over ${entry.name}, which had changed since its press read it`);
    }
  }
}

function nativeSettings(files) {
  return settingsFromMenu(runNatively(settingsRun(), files).output);
}

function checkState(page, action) {
  const state = page.app.state();
  const { account } = state;
  if (state.settings !== null) {
    const fromFile = nativeSettings(state.settingsFrom);
    if (JSON.stringify(fromFile) !== JSON.stringify(state.settings)) {
      fail(`${action}: the switches show settings that ZK.CFG as read does not hold`);
    }
    for (const [id, on] of Object.entries(state.switched)) {
      if (state.settings[id] === on) {
        fail(`${action}: a switch turned back still counts as the player's change`);
      }
    }
    if (account.known !== null && !sameFiles(configFiles(account.known), state.settingsFrom)) {
      fail(`${action}: the switches were read from another ZK.CFG than the page knows`);
    }
  }
  for (const [name, offer] of account.downloads) {
    const result = runNatively(offer.run, offer.madeFrom);
    if (!sameBytes(result.files.get(name), offer.bytes)) {
      fail(`${action}: the download of ${name} is not what ${offer.run.program} makes of its files`);
    }
  }
  // No folder's way back is lost: each file the page wrote that still holds
  // what it wrote, and held something else before, can be put back.
  const accounts = [account, ...state.kept];
  for (const [key, written] of page.world.pageWrites) {
    const [folderId, name] = key.split("/");
    const folder = page.world.folders[Number(folderId)];
    const original = page.world.wayBackOriginals.get(key);
    if (page.world.gameSince.has(key) || sameBytes(original, written)) {
      continue;
    }
    if (!sameBytes(bytesOn(folder, name), written)) {
      continue;
    }
    const holder = accounts.find((candidate) => candidate.folder?.record === folder);
    const entry = holder && holder.wayBack.get(name);
    if (!entry || !sameBytes(entry.before, original) || !sameBytes(entry.written, written)) {
      fail(`${action}: the way back of ${key} is lost, though the folder holds what the page wrote`);
    }
  }
  // The files as they were, once the page wrote them, stay downloadable.
  for (const [key, original] of page.world.firstOriginals) {
    if (original === null) {
      continue;
    }
    const [folderId, name] = key.split("/");
    const folderName = page.world.folders[Number(folderId)].name;
    if (!state.originals.some((kept) => kept.from === folderName && kept.name === name && sameBytes(kept.bytes, original))) {
      fail(`${action}: ${key} as it was is no longer offered`);
    }
  }
}

// ---- The player's actions.

const SETTING_IDS = ["midi-music", "autosave", "frame-limiter"];

// What the game writes: variant 8 removes the file.
function gameBytes(sample, name, variant) {
  if (variant === 8) {
    return null;
  }
  const bytes = sample.get(name).slice();
  if (name === "PARTY.ZKD") {
    bytes[7] = [0, 3, 4][variant % 3];
  } else if (name === "KORVALD.ZKD") {
    bytes[100 + variant] ^= 0x28;
  } else {
    return Uint8Array.from([variant & 1, (variant >> 1) & 1, (variant >> 2) & 1, 0]);
  }
  return bytes;
}

// What else the game, or the player, does to a folder's files.
const GAME_VARIANTS = {
  "lower-case names": (world, folder) => {
    for (const name of [...folder.files.keys()]) {
      const file = folder.files.get(name);
      folder.files.delete(name);
      folder.files.set(name.toLowerCase(), file);
      world.gameSince.add(fileKey(folder, name));
    }
  },
  "two spellings of the party file": (world, folder, sample) =>
    writeFromOutside(world, folder, "Party.Zkd", gameBytes(sample, "PARTY.ZKD", 1)),
  "no map": (world, folder) => removeFromOutside(world, folder, "KORVALD.ZKD"),
  "a short map": (world, folder, sample) =>
    writeFromOutside(world, folder, "KORVALD.ZKD", sample.get("KORVALD.ZKD").slice(0, 3000)),
  "a graphics byte of 1": (world, folder) =>
    writeFromOutside(world, folder, "ZK.CFG", Uint8Array.from([1, 0, 1, 1])),
  "a ZK.CFG of 5 bytes": (world, folder) =>
    writeFromOutside(world, folder, "ZK.CFG", Uint8Array.from([1, 0, 1, 0, 0])),
  "the party file deleted": (world, folder) => removeFromOutside(world, folder, "PARTY.ZKD"),
  "ZK.CFG deleted": (world, folder) => removeFromOutside(world, folder, "ZK.CFG"),
};

function removeFromOutside(world, folder, name) {
  if (folder.files.delete(name)) {
    world.gameSince.add(fileKey(folder, name));
  }
}

const FAILABLE = ["entries", "getFile", "getFileHandle", "createWritable", "write", "close", "removeEntry"];

const actionArbitrary = fc.oneof(
  fc.record({ type: fc.constant("choose-folder"), folder: fc.integer({ min: 0, max: 2 }) }),
  fc.record({
    type: fc.constant("choose-files"),
    folder: fc.integer({ min: 0, max: 2 }),
    engine: fc.constantFrom("firefox", "chromium"),
  }),
  fc.record({ type: fc.constant("switch"), id: fc.constantFrom(...SETTING_IDS) }),
  fc.record({
    type: fc.constantFrom("reset", "save", "put-back"),
    then: fc.constantFrom(undefined, "reset", "save", "put-back", "choose", "drop"),
  }),
  fc.record({ type: fc.constant("choose-both") }),
  fc.record({
    type: fc.constant("run-fault"),
    faults: fc.array(fc.constantFrom(null, "throw", "report"), { maxLength: 2 }),
  }),
  fc.record({ type: fc.constant("abort-fault"), how: fc.constantFrom(null, "rejects", "throws") }),
  fc.record({
    type: fc.constant("drop-files"),
    folder: fc.integer({ min: 0, max: 2 }),
    engine: fc.constantFrom("firefox", "chromium"),
  }),
  fc.record({ type: fc.constant("drop-folder"), folder: fc.integer({ min: 0, max: 2 }), writable: fc.boolean() }),
  fc.record({ type: fc.constant("allow"), granted: fc.boolean() }),
  fc.record({ type: fc.constant("download-originals") }),
  fc.record({
    type: fc.constant("game-variant"),
    folder: fc.integer({ min: 0, max: 2 }),
    what: fc.constantFrom(...Object.keys(GAME_VARIANTS)),
  }),
  fc.record({ type: fc.constant("put-in-place") }),
  fc.record({
    type: fc.constant("game"),
    folder: fc.integer({ min: 0, max: 2 }),
    name: fc.constantFrom("PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"),
    variant: fc.integer({ min: 0, max: 8 }),
  }),
  fc.record({
    type: fc.constant("game-during-next"),
    at: fc.integer({ min: 0, max: 14 }),
    folder: fc.integer({ min: 0, max: 2 }),
    name: fc.constantFrom("PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"),
    variant: fc.integer({ min: 0, max: 8 }),
  }),
  fc.record({
    type: fc.constant("fail-during-next"),
    at: fc.integer({ min: 0, max: 14 }),
    call: fc.constantFrom(...FAILABLE),
  }),
);

// Does one action as the player (or the game) would, where the page lets
// it, and checks everything once the page has settled. Returns whether the
// action did anything.
async function act(page, sample, action) {
  const { app, world } = page;
  const state = app.state();
  const label = JSON.stringify(action);
  world.log = [];
  const planning = action.type === "game-during-next" || action.type === "fail-during-next";
  if (!planning) {
    world.calls = 0;
  }
  let section = null;
  switch (action.type) {
    case "choose-folder":
      app.dispatch({ type: "choose", source: { folder: folderHandle(world, world.folders[action.folder]) } });
      break;
    case "choose-files":
      page.filesFolder = world.folders[action.folder];
      app.dispatch({ type: "choose", source: { chosenFiles: chosenFiles(page.filesFolder, action.engine) } });
      break;
    case "choose-both":
      // Two copies of a game chosen at once: files of one name, twice.
      page.filesFolder = world.folders[0];
      app.dispatch({
        type: "choose",
        source: { chosenFiles: [...chosenFiles(world.folders[0], "firefox"), ...chosenFiles(world.folders[1], "firefox")] },
      });
      break;
    case "drop-files":
      page.filesFolder = world.folders[action.folder];
      app.dispatch({ type: "drop", folders: [], droppedFiles: chosenFiles(page.filesFolder, action.engine) });
      break;
    case "drop-folder":
      app.dispatch({
        type: "drop",
        folders: [{ folder: folderHandle(world, world.folders[action.folder]), writable: action.writable }],
        droppedFiles: [],
      });
      break;
    case "allow":
      if (!controls(state).allowWriting) {
        checkRefused(page, { type: "allowed", granted: true }, label);
        return true;
      }
      app.dispatch({ type: "allowed", granted: action.granted });
      break;
    case "download-originals":
      for (const original of state.originals) {
        app.dispatch({ type: "original-downloaded", bytes: original.bytes });
      }
      break;
    case "switch": {
      const shown = { ...state.settings, ...state.switched };
      if (!controls(state).switches) {
        checkRefused(page, { type: "switch", id: action.id, on: !shown[action.id] }, label);
        return true;
      }
      app.dispatch({ type: "switch", id: action.id, on: !shown[action.id] });
      break;
    }
    case "reset":
    case "save":
    case "put-back": {
      const kind = action.type === "put-back" ? "putBack" : action.type;
      section = action.type === "put-back" ? state.account.lastPress : action.type;
      const event = { type: "press", press: action.type, section };
      if (!controls(state)[kind] || section === null) {
        checkRefused(page, event, label);
        return true;
      }
      page.readsBefore = page.reads.length;
      app.dispatch(event);
      // A second press, a choice or a drop while this one works changes nothing.
      if (action.then === "choose") {
        checkRefused(page, { type: "choose", source: { folder: folderHandle(world, world.folders[0]) } }, label);
      } else if (action.then === "drop") {
        checkRefused(page, { type: "drop", folders: [], droppedFiles: chosenFiles(world.folders[0], "firefox") }, label);
      } else if (action.then) {
        checkRefused(page, { type: "press", press: action.then, section: action.then === "save" ? "save" : "reset" }, label);
      }
      break;
    }
    case "put-in-place": {
      const [name, offer] = [...state.account.downloads][0] || [];
      if (!name || !state.source || state.source.folder) {
        return false;
      }
      writeFromOutside(world, page.filesFolder, name, offer.bytes);
      break;
    }
    case "game": {
      const bytes = gameBytes(sample, action.name, action.variant);
      if (bytes === null) {
        removeFromOutside(world, world.folders[action.folder], action.name);
      } else {
        writeFromOutside(world, world.folders[action.folder], action.name, bytes);
      }
      break;
    }
    case "run-fault":
      world.runFaults = [...action.faults];
      return true;
    case "abort-fault":
      world.abortFault = action.how;
      return true;
    case "unreachable":
      world.folders[action.folder].unreachable = action.error;
      return true;
    case "game-variant":
      GAME_VARIANTS[action.what](world, world.folders[action.folder], sample);
      break;
    case "game-during-next":
      world.planned.push({
        at: action.at,
        game: { folder: world.folders[action.folder], name: action.name, bytes: gameBytes(sample, action.name, action.variant) },
      });
      return true;
    case "fail-during-next":
      world.planned.push({ at: action.at, fail: action.call });
      return true;
    default:
      fail(`no such action ${label}`);
  }
  await app.settled();
  world.planned = [];
  const after = app.state();
  if (after.task !== null) {
    fail(`${label}: the page did not settle`);
  }
  if (action.type.startsWith("choose")) {
    if (page.focused[page.focused.length - 1] !== "chosen") {
      fail(`${label}: after a choice the focus is not on what was chosen`);
    }
    if (state.account.downloads.size > 0 && after.account.id !== state.account.id &&
        !after.chosen.notes.some((note) => note.say === "downloads-given-up")) {
      fail(`${label}: downloads not yet put in place were dropped without a word: "${reportText(after.chosen)}"`);
    }
  }
  if (section !== null) {
    const report = after.reports[section];
    if (!report) {
      fail(`${label}: the press said nothing`);
    }
    checkStatus(page, report, label);
    checkNothingOverwritten(page, label);
    if (action.type !== "put-back") {
      checkAgainstPrograms(page, action.type, state.switched, page.readsBefore, report, label);
    }
    if (page.focused[page.focused.length - 1] !== section) {
      fail(`${label}: after a press the focus is not on what it said`);
    }
  }
  checkState(page, label);
  return true;
}

async function tryActions(sample, actions) {
  const page = startPage(newWorld(sample));
  for (const action of actions) {
    await act(page, sample, action);
  }
  return page;
}

// ---- The findings of the players, and those of this test, each a case.

function chosenText(state) {
  return state.chosen ? reportText(state.chosen) : "";
}

function status(page, section) {
  const report = page.app.state().reports[section];
  return report ? reportText(report) : "";
}

function expect(condition, message) {
  if (!condition) {
    fail(message);
  }
}

const FINDINGS = [
  [
    "1. a party formed by the game during Reset is not written over",
    async (sample) => {
      const formed = gameBytes(sample, "PARTY.ZKD", 1);
      // The read is entries and three files; the game saves at the write's first call.
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "game-during-next", at: 4, folder: 0, name: "PARTY.ZKD", variant: 1 },
        { type: "reset" },
      ]);
      const folder = page.world.folders[0];
      expect(sameBytes(bytesOn(folder, "PARTY.ZKD"), formed), `the game's PARTY.ZKD was written over: "${status(page, "reset")}" ${JSON.stringify(page.world.log.map((e) => [e.name, e.kind]))}`);
      expect(/PARTY\.ZKD changed in the folder while the page worked/.test(status(page, "reset")) &&
        /nothing was written/.test(status(page, "reset")), `the reset says "${status(page, "reset")}"`);
    },
  ],
  [
    "1. a save by the game during Save is not written over",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "switch", id: "frame-limiter" },
        { type: "game-during-next", at: 4, folder: 0, name: "ZK.CFG", variant: 2 },
        { type: "save" },
      ]);
      const folder = page.world.folders[0];
      expect(sameBytes(bytesOn(folder, "ZK.CFG"), gameBytes(sample, "ZK.CFG", 2)), "the game's ZK.CFG was written over");
      expect(/nothing was written/.test(status(page, "save")), `the save says "${status(page, "save")}"`);
    },
  ],
  [
    "1. a file the game writes while the page looks at another is not written over",
    async (sample) => {
      // Folder B's write: two files into their writables (calls 3 to 10),
      // then each looked at; the game saves KORVALD.ZKD, looked at first,
      // while the page looks at PARTY.ZKD.
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 1 },
        { type: "game-during-next", at: 13, folder: 1, name: "KORVALD.ZKD", variant: 0 },
        { type: "reset" },
      ]);
      const folder = page.world.folders[1];
      expect(sameBytes(bytesOn(folder, "KORVALD.ZKD"), gameBytes(sample, "KORVALD.ZKD", 0)), "the game's KORVALD.ZKD was written over");
      expect(/KORVALD\.ZKD changed in the folder while the page worked/.test(status(page, "reset")), `the reset says "${status(page, "reset")}"`);
    },
  ],
  [
    "1. Put back does not write over a file the game saved since",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "game", folder: 0, name: "PARTY.ZKD", variant: 1 },
        { type: "put-back" },
      ]);
      const folder = page.world.folders[0];
      expect(sameBytes(bytesOn(folder, "PARTY.ZKD"), gameBytes(sample, "PARTY.ZKD", 1)), "Put back wrote over the game's PARTY.ZKD");
      expect(sameBytes(bytesOn(folder, "KORVALD.ZKD"), sample.get("KORVALD.ZKD")), "KORVALD.ZKD was not put back");
      expect(/PARTY\.ZKD has changed since the page wrote it/.test(status(page, "reset")), `Put back says "${status(page, "reset")}"`);
    },
  ],
  [
    "found here: a ZK.CFG the game makes while the page's own fails is left, not called missing",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 1 },
        { type: "fail-during-next", at: 0, call: "createWritable" },
        { type: "game-during-next", at: 4, folder: 1, name: "ZK.CFG", variant: 0 },
        { type: "save" },
      ]);
      expect(page.world.folders[1].files.has("ZK.CFG"), "the game's ZK.CFG was removed");
      expect(!status(page, "save").includes("Still not there"), `the save says "${status(page, "save")}"`);
    },
  ],
  [
    "found here: a ZK.CFG that a failed save left empty is put back by removing it",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 1 },
        { type: "fail-during-next", at: 0, call: "write" },
        { type: "fail-during-next", at: 0, call: "removeEntry" },
        { type: "save" },
        { type: "save" },
        { type: "put-back" },
      ]);
      expect(!page.world.folders[1].files.has("ZK.CFG"), "put back, ZK.CFG is still there");
    },
  ],
  [
    "2. another choice keeps the folder's way back and its files as they were",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "choose-folder", folder: 1 },
        { type: "choose-files", folder: 1, engine: "firefox" },
        { type: "choose-folder", folder: 0 },
      ]);
      const state = page.app.state();
      expect(state.account.wayBack.size === 2, "folder A chosen again has no way back");
      expect(chosenText(state).includes("way back for this folder is kept"), `chosen again: "${chosenText(state)}"`);
      expect(state.originals.length === 2, "the files as they were are no longer offered");
      await act(page, sample, { type: "put-back" });
      expect(sameFiles(new Map([...page.world.folders[0].files].map(([n, f]) => [n, f.bytes])), sample), "put back, folder A is not as chosen");
    },
  ],
  [
    "3. one file changed by the game leaves the way back alone",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "game", folder: 0, name: "KORVALD.ZKD", variant: 3 },
        { type: "save" },
      ]);
      const state = page.app.state();
      expect([...state.account.wayBack.keys()].join() === "PARTY.ZKD", "PARTY.ZKD left the way back with KORVALD.ZKD");
      expect(state.originals.some((kept) => kept.name === "PARTY.ZKD"), "PARTY.ZKD as it was is no longer offered");
      expect(/KORVALD\.ZKD has changed since the page wrote it: it leaves the way back/.test(status(page, "save")), `the save says "${status(page, "save")}"`);
    },
  ],
  [
    "4. after a choice the focus is on what was chosen",
    async (sample) => {
      const page = await tryActions(sample, [{ type: "choose-folder", folder: 0 }]);
      expect(page.focused.join() === "chosen", `the focus went to ${page.focused}`);
    },
  ],
  [
    "5. downloads not yet put in place are not given up without a word",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-files", folder: 0, engine: "firefox" },
        { type: "reset" },
        { type: "choose-files", folder: 1, engine: "firefox" },
      ]);
      const chosen = chosenText(page.app.state());
      expect(/The downloads of (PARTY\.ZKD and KORVALD\.ZKD|KORVALD\.ZKD and PARTY\.ZKD), not yet put in place, are given up/.test(chosen), `chosen: "${chosen}"`);
    },
  ],
];

// A folder dropped where the browser gives entries (Firefox, WebKit): its
// files read as chosen files are.
function droppedEntry(folder) {
  const files = chosenFiles(folder, "firefox");
  let given = false;
  return {
    isDirectory: true,
    createReader: () => ({
      readEntries(resolve) {
        resolve(given ? [] : files.map((file) => ({ isFile: true, name: file.name, file: (ok) => ok(file) })));
        given = true;
      },
    }),
  };
}

// One record of every kind that words.js says, each file in it by a name of
// its own, so that a clause that names the wrong file shows.
function everyKindOfRecord() {
  const tally = {
    finished: ["W.ZKD"], untouched: ["U.ZKD", "N.ZKD"], notThereBefore: ["N.ZKD"], leftEmpty: [], changed: [],
    error: domError("InvalidStateError"),
  };
  const tallyFates = { "W.ZKD": "written", "U.ZKD": "as before", "N.ZKD": "not there" };
  const unreadable = Object.assign(new Error("R.ZKD could not be read"), { fileName: "R.ZKD", reason: "unreadable", error: domError("NotReadableError") });
  return [
    [{ say: "refused" }, {}],
    [{ say: "stopped", program: "zkcfg", errors: "ZK.CFG: Could not write to file" }, {}],
    [{ say: "settings-failure", errors: "ZK.CFG: Invalid file size" }, {}],
    [{ say: "not-run", error: new TypeError("x") }, {}],
    [{ say: "run-failed", error: new TypeError("x") }, {}],
    [{ say: "reset-missing", missing: ["KORVALD.ZKD"], inFolder: true }, {}],
    [{ say: "none", press: "reset" }, {}],
    [{ say: "written", press: "save", names: ["W.ZKD", "V.ZKD"] }, { "W.ZKD": "written", "V.ZKD": "written" }],
    [{ say: "offered", press: "reset", names: ["O.ZKD"], earlier: ["E.ZKD"] }, {}],
    [{ say: "changed-since-read", changed: ["C.ZKD"] }, { "C.ZKD": "changed by the game" }],
    [{ say: "write-failed", putBack: false, tally, unreachable: false }, tallyFates],
    [{ say: "write-failed", putBack: true, tally, unreachable: false }, { ...tallyFates, "W.ZKD": "put back" }],
    [{ say: "write-failed", putBack: false, tally: { ...tally, error: domError("NotFoundError") }, unreachable: true },
      { "W.ZKD": "written", "U.ZKD": "not reached", "N.ZKD": "not reached" }],
    [{ say: "put-back", restored: ["P.ZKD"], removed: ["M.ZKD"] }, { "P.ZKD": "put back", "M.ZKD": "removed" }],
    [{ say: "nothing-put-back" }, {}],
    [{ say: "read-failed", inFolder: true, error: unreadable, pressing: true, unreachable: false }, {}],
    [{ say: "page-failed", inFolder: false, error: new TypeError("k.x is not a function") }, {}],
    [{ say: "chosen", folder: "A", names: ["KORVALD.ZKD", "PARTY.ZKD"], noConfig: false, readOnly: true }, {}],
    [{ say: "drop-refused", folderCount: 2, fileCount: 0 }, {}],
    [{ say: "no-game-file-dropped" }, {}],
    [{ say: "dropped-folder-unread" }, {}],
    [{ say: "writing-not-allowed" }, {}],
    [{ say: "chosen-twice", name: "PARTY.ZKD" }, {}],
    [{ say: "way-back-kept", folder: "A" }, {}],
    [{ say: "way-back-kept-here" }, {}],
    [{ say: "downloads-given-up", names: ["G.ZKD"] }, {}],
    [{ say: "download-done", name: "D.ZKD" }, {}],
    [{ say: "downloads-withdrawn", changed: ["C.ZKD"] }, {}],
    [{ say: "way-back-left", rewritten: ["R.ZKD"], gone: ["G.ZKD"], rest: ["S.ZKD"], withdrawn: false }, {}],
    [{ say: "settings-changed", errors: "" }, {}],
    [{ say: "earlier-withdrawn", name: "E.ZKD" }, {}],
    [{ say: "from-defaults", name: "ZK.CFG" }, {}],
  ];
}

const MORE_FINDINGS = [
  [
    "every kind of record is said, each file in the clause for what became of it, no minified name shown",
    async () => {
      const records = everyKindOfRecord();
      const said = new Set(records.map(([record]) => record.say));
      const unsaid = sayable().filter((kind) => !said.has(kind));
      expect(unsaid.length === 0, `kinds of record this case does not say: ${unsaid}`);
      for (const [outcome, fates] of records) {
        const report = { outcome, notes: [], failed: false, fates };
        const text = reportText(report);
        expect(text.length > 0 && !/undefined|\[object|k\.x/.test(text), `${outcome.say} says "${text}"`);
        checkWords(report, outcome.say);
        for (const name of Object.keys(fates).filter((file) => fates[file] !== "not reached")) {
          expect(text.includes(name), `${outcome.say} does not name ${name}: "${text}"`);
        }
      }
    },
  ],
  [
    "B.1 leaving asks first only while something would be lost: a write under way, a file as it was on the page alone",
    async (sample) => {
      const page = await tryActions(sample, [{ type: "choose-folder", folder: 0 }]);
      const during = [];
      page.world.onCall = (kind) => kind === "close" && during.push(leavingLoses(page.app.state()));
      expect(!leavingLoses(page.app.state()), "a page with nothing written asks before leaving");
      await act(page, sample, { type: "reset" });
      page.world.onCall = null;
      expect(during.length > 0 && during.every(Boolean), `a write under way does not ask before leaving: ${during}`);
      expect(leavingLoses(page.app.state()), "the files as they were, on the page alone, do not ask before leaving");
      await act(page, sample, { type: "download-originals" });
      expect(!leavingLoses(page.app.state()), "every file as it was downloaded, leaving still asks");
      await act(page, sample, { type: "choose-folder", folder: 1 });
      await act(page, sample, { type: "reset" });
      expect(leavingLoses(page.app.state()), "folder B's files as they were do not ask");
      await act(page, sample, { type: "put-back" });
      expect(!leavingLoses(page.app.state()), "every file put back as it was, leaving still asks");
    },
  ],
  [
    "B.2 two chosen files of one name are refused, nothing run, the choice before kept",
    async (sample) => {
      const page = await tryActions(sample, [{ type: "choose-files", folder: 0, engine: "firefox" }]);
      const before = page.app.state();
      await act(page, sample, { type: "choose-both" });
      const state = page.app.state();
      expect(/two files named [A-Z.]+ were chosen/.test(chosenText(state)), `chosen: "${chosenText(state)}"`);
      expect(state.source === before.source && state.log.length === before.log.length, "a refused choice ran or chose");
    },
  ],
  [
    "B.3 the folder removed between Put back's read and its write: nothing said of its files",
    async (sample) => {
      const page = await tryActions(sample, [{ type: "choose-folder", folder: 0 }, { type: "reset" }]);
      page.world.planned.push({ at: 4, unreachable: { folder: page.world.folders[0], error: "NotFoundError" } });
      await act(page, sample, { type: "put-back" });
      const said = status(page, "reset");
      expect(/not there any more/.test(said) && !/As the page wrote them|As they were|Still not there/.test(said), `Put back says "${said}"`);
    },
  ],
  [
    "B.4 the folder's access withdrawn: said, and what to do",
    async (sample) => {
      const page = await tryActions(sample, [{ type: "choose-folder", folder: 0 }]);
      page.world.folders[0].unreachable = "NotAllowedError";
      await act(page, sample, { type: "reset" });
      const said = status(page, "reset");
      expect(/may no longer use the folder \(NotAllowedError\)/.test(said) && /allow the page/.test(said), `the reset says "${said}"`);
    },
  ],
  [
    "B.5 Put back after the game deleted KORVALD.ZKD: a deletion said as one, no way back offered that is not there",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "game-variant", folder: 0, what: "no map" },
        { type: "put-back" },
      ]);
      const said = status(page, "reset");
      expect(/KORVALD\.ZKD is gone since the page wrote it/.test(said) && !/can still be put back/.test(said), `Put back says "${said}"`);
      expect(sameBytes(bytesOn(page.world.folders[0], "PARTY.ZKD"), sample.get("PARTY.ZKD")), "PARTY.ZKD was not put back");
    },
  ],
  [
    "drops: files and a folder are chosen, a folder the page may not write into is read only until allowed, anything else chooses nothing",
    async (sample) => {
      const page = await tryActions(sample, [{ type: "drop-folder", folder: 0, writable: false }]);
      let state = page.app.state();
      expect(state.source.readOnly && !controls(state).reset && controls(state).allowWriting, "a folder dropped without write access is not read only");
      expect(/may not write into A yet/.test(chosenText(state)), `chosen: "${chosenText(state)}"`);
      await act(page, sample, { type: "reset" });
      expect(page.world.log.length === 0 && !status(page, "reset"), "a read-only folder was reset");
      await act(page, sample, { type: "allow", granted: false });
      expect(/not allowed/.test(chosenText(page.app.state())) && page.app.state().source.readOnly, "a refusal to allow writing is not said");
      await act(page, sample, { type: "allow", granted: true });
      await act(page, sample, { type: "reset" });
      expect(/^Reset done/.test(status(page, "reset")), `the reset after allowing says "${status(page, "reset")}"`);
      const chosen = page.app.state().source;
      for (const [drop, said] of [
        [{ folders: [{ folder: folderHandle(page.world, page.world.folders[0]), writable: true }, { entry: droppedEntry(page.world.folders[1]) }], droppedFiles: [] }, /2 folders were dropped/],
        [{ folders: [{ entry: droppedEntry(page.world.folders[1]) }], droppedFiles: chosenFiles(page.world.folders[0], "firefox") }, /a folder and files were dropped/],
        [{ folders: [], droppedFiles: [{ name: "notes.txt", size: 1, arrayBuffer: async () => new ArrayBuffer(1) }] }, /none of the dropped files/],
      ]) {
        page.app.dispatch({ type: "drop", ...drop });
        await page.app.settled();
        state = page.app.state();
        expect(said.test(chosenText(state)) && state.source === chosen, `a drop chose, or said "${chosenText(state)}"`);
      }
      page.app.dispatch({ type: "drop", folders: [{ entry: droppedEntry(page.world.folders[1]) }], droppedFiles: [] });
      await page.app.settled();
      expect(chosenText(page.app.state()).startsWith("Chosen: KORVALD.ZKD, PARTY.ZKD. No ZK.CFG was chosen"), `a dropped folder's entry: "${chosenText(page.app.state())}"`);
    },
  ],
  [
    "a file over the page's limit is refused at the choice and at a press, nothing run",
    async (sample) => {
      const huge = { name: "PARTY.ZKD", size: 16 * 1024 * 1024 + 1, arrayBuffer: async () => fail("read a file over the limit") };
      const page = startPage(newWorld(sample));
      page.app.dispatch({ type: "choose", source: { chosenFiles: [huge, ...chosenFiles(page.world.folders[1], "firefox").filter((file) => file.name !== "PARTY.ZKD")] } });
      await page.app.settled();
      expect(/PARTY\.ZKD holds 16,777,217 bytes, more than the 16,777,216/.test(chosenText(page.app.state())), `chosen: "${chosenText(page.app.state())}"`);
      await act(page, sample, { type: "reset" });
      expect(/more than the 16,777,216/.test(status(page, "reset")) && !page.app.state().log.some((line) => line.text && line.text.startsWith("> ")), `the reset: "${status(page, "reset")}"`);
    },
  ],
];

// Orders that the random ones seldom make, each with what it must show:
// together with the findings, they reach every rule of the page.
const RARE_ORDERS = [
  [
    "an answer that comes with no press under way, or an event of no stage, changes nothing",
    async (sample) => {
      const page = await tryActions(sample, [{ type: "choose-files", folder: 0, engine: "firefox" }]);
      checkRefused(page, { type: "read", files: new Map() }, "a stray read");
      page.app.dispatch({ type: "press", press: "reset", section: "reset" });
      checkRefused(page, { type: "no such answer" }, "an unknown answer");
      await page.app.settled();
      expect(/^The reset is made as downloads/.test(status(page, "reset")), `the reset: "${status(page, "reset")}"`);
    },
  ],
  [
    "a dropped folder that cannot be read chooses nothing, and says so",
    async (sample) => {
      const page = await tryActions(sample, [{ type: "choose-files", folder: 0, engine: "firefox" }]);
      const chosen = page.app.state().source;
      const broken = { isDirectory: true, createReader: () => ({ readEntries: (ok, failed) => failed(domError("NotReadableError")) }) };
      page.app.dispatch({ type: "drop", folders: [{ entry: broken }], droppedFiles: [] });
      await page.app.settled();
      expect(/could not be read/.test(chosenText(page.app.state())) && page.app.state().source === chosen, `a broken drop: "${chosenText(page.app.state())}"`);
    },
  ],
  [
    "the page failing of itself (a writable's abort that throws) keeps the way back and offers nothing made from the files",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "abort-fault", how: "throws" },
        { type: "fail-during-next", at: 0, call: "close" },
        { type: "reset" },
      ]);
      expect(/error of its own \(TypeError\)/.test(status(page, "reset")), `the reset: "${status(page, "reset")}"`);
      const choosing = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "choose-folder", folder: 1 },
        { type: "abort-fault", how: "throws" },
        { type: "fail-during-next", at: 0, call: "close" },
        { type: "reset" },
      ]);
      expect(choosing.app.state().kept.length === 1, "the page failing lost folder A's way back");
    },
  ],
  [
    "an abort that fails leaves the write's outcome as it was",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "abort-fault", how: "rejects" },
        { type: "fail-during-next", at: 0, call: "close" },
        { type: "reset" },
      ]);
      expect(/Writing into the folder failed \(InvalidStateError\)/.test(status(page, "reset")), `the reset: "${status(page, "reset")}"`);
    },
  ],
  [
    "a choice whose read failed, then a press: the press reads the settings first",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "fail-during-next", at: 1, call: "getFile" },
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
      ]);
      expect(/^Reset done/.test(status(page, "reset")) && page.app.state().settings !== null, `the reset: "${status(page, "reset")}"`);
    },
  ],
  [
    "Put back that finds every file changed since puts back nothing, and says so",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "game", folder: 0, name: "PARTY.ZKD", variant: 1 },
        { type: "game", folder: 0, name: "KORVALD.ZKD", variant: 2 },
      ]);
      page.app.dispatch({ type: "press", press: "put-back", section: "reset" });
      await page.app.settled();
      expect(/the way back is withdrawn\./.test(status(page, "reset")) && /Nothing was put back/.test(status(page, "reset")), `Put back: "${status(page, "reset")}"`);
    },
  ],
  [
    "a save that gives ZK.CFG back as chosen withdraws its earlier download, and one switched back writes the file back to its original",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-files", folder: 0, engine: "firefox" },
        { type: "switch", id: "autosave" },
        { type: "save" },
        { type: "switch", id: "autosave" },
        { type: "save" },
      ]);
      const said = status(page, "save");
      expect(/earlier download of ZK.CFG is withdrawn/.test(said) && !page.app.state().account.downloads.has("ZK.CFG"), `the save: "${said}"`);
      const folder = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "switch", id: "autosave" },
        { type: "save" },
        { type: "switch", id: "autosave" },
        { type: "save" },
      ]);
      expect(folder.app.state().account.wayBack.size === 0, "ZK.CFG written back to its original still has a way back");
    },
  ],
  [
    "a reset put back and done again keeps one file as it was for each",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "put-back" },
        { type: "reset" },
      ]);
      expect(page.app.state().originals.length === 2, `${page.app.state().originals.length} files as they were`);
    },
  ],
  [
    "the game writing a file during Put back's own write: nothing written over it",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "game-during-next", at: 5, folder: 0, name: "PARTY.ZKD", variant: 1 },
        { type: "put-back" },
      ]);
      expect(sameBytes(bytesOn(page.world.folders[0], "PARTY.ZKD"), gameBytes(sample, "PARTY.ZKD", 1)), "Put back wrote over the game's PARTY.ZKD");
      expect(/changed in the folder while the page worked/.test(status(page, "reset")), `Put back: "${status(page, "reset")}"`);
    },
  ],
  [
    "a download put in place is done; any other change withdraws the downloads",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-files", folder: 0, engine: "firefox" },
        { type: "reset" },
        { type: "put-in-place" },
        { type: "switch", id: "autosave" },
        { type: "save" },
      ]);
      expect(/holds its download now/.test(status(page, "save")), `the save: "${status(page, "save")}"`);
      const changed = await tryActions(sample, [
        { type: "choose-files", folder: 0, engine: "firefox" },
        { type: "reset" },
        { type: "game", folder: 0, name: "ZK.CFG", variant: 3 },
        { type: "save" },
      ]);
      expect(/changed since: the earlier downloads are withdrawn/.test(status(changed, "save")), `the save: "${status(changed, "save")}"`);
      const unread = await tryActions(sample, [
        { type: "choose-files", folder: 0, engine: "chromium" },
        { type: "reset" },
        { type: "game", folder: 0, name: "PARTY.ZKD", variant: 1 },
        { type: "reset" },
      ]);
      expect(/downloads, made from the files as they were, are withdrawn/.test(status(unread, "reset")), `the reset: "${status(unread, "reset")}"`);
    },
  ],
  [
    "zkcfg ending with a report at a save, and a run that cannot start at Put back's settings: nothing kept of them",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "switch", id: "autosave" },
        { type: "run-fault", faults: ["report"] },
        { type: "save" },
      ]);
      expect(/^zkcfg stopped, and nothing was written/.test(status(page, "save")), `the save: "${status(page, "save")}"`);
      const back = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "switch", id: "autosave" },
        { type: "save" },
        { type: "run-fault", faults: ["throw"] },
        { type: "put-back" },
      ]);
      expect(/^Put back/.test(status(back, "save")) && back.app.state().settings === null, `Put back: "${status(back, "save")}"`);
      const changed = await tryActions(sample, [
        { type: "choose-folder", folder: 1 },
        { type: "game", folder: 1, name: "ZK.CFG", variant: 0 },
        { type: "run-fault", faults: ["throw"] },
        { type: "reset" },
      ]);
      expect(/could not run/.test(status(changed, "reset")) && changed.app.state().settings === null, `the reset: "${status(changed, "reset")}"`);
      const refused = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "fail-during-next", at: 0, call: "getFileHandle" },
        { type: "reset" },
      ]);
      expect(/Writing into the folder failed \(InvalidStateError\)\. Written: none\./.test(status(refused, "reset")), `the reset: "${status(refused, "reset")}"`);
    },
  ],
  [
    "a folder that cannot be reached is no match for another chosen, and the removal of a file the game removed is no change",
    async (sample) => {
      const page = await tryActions(sample, [
        { type: "choose-folder", folder: 0 },
        { type: "reset" },
        { type: "unreachable", folder: 0, error: "NotAllowedError" },
        { type: "choose-folder", folder: 1 },
      ]);
      expect(page.app.state().source.folder.name === "B", "the unreachable folder was taken for another");
      const removed = await tryActions(sample, [
        { type: "choose-folder", folder: 1 },
        { type: "save" },
        { type: "game-during-next", at: 4, folder: 1, name: "ZK.CFG", variant: 8 },
        { type: "put-back" },
      ]);
      expect(!removed.world.folders[1].files.has("ZK.CFG"), "ZK.CFG, removed by the game, is there again");
    },
  ],
];

const FIXED_SEEDS = [1, 2, 3];

async function main() {
  const sample = sampleGame();
  // One order of actions alone, as a failure prints it, to follow it.
  if (process.env.ZK_MODEL_ACTIONS) {
    await tryActions(sample, JSON.parse(process.env.ZK_MODEL_ACTIONS)[0]);
    console.log("PASSED: the actions given");
    return;
  }
  for (const [name, finding] of [...FINDINGS, ...MORE_FINDINGS, ...RARE_ORDERS]) {
    await finding(sample);
    console.log(`${name}: passed`);
  }
  // Fixed seeds, so that what the runs reach does not move with the clock.
  const seeds = process.env.ZK_MODEL_SEED ? [Number(process.env.ZK_MODEL_SEED)] : FIXED_SEEDS;
  const numRuns = Number(process.env.ZK_MODEL_RUNS || 5000);
  for (const seed of seeds) {
    console.log(`trying ${numRuns} orders of actions, seed ${seed}`);
    await fc.assert(
      fc.asyncProperty(fc.array(actionArbitrary, { maxLength: 24 }), async (actions) => {
        await tryActions(sample, actions);
      }),
      { seed, numRuns },
    );
  }
  console.log(`PASSED: the page's rules in ${numRuns} orders of actions and game writes for each of ` +
    `the seeds ${seeds.join(", ")}, ${FINDINGS.length + MORE_FINDINGS.length + RARE_ORDERS.length} ` +
    `cases, ${runs.size} distinct runs of the programs`);
}

main().catch((error) => {
  console.log(`FAIL: ${error.message}`);
  if (error.cause) {
    console.log(`FAIL: ${error.cause.message}`);
  }
  process.exit(1);
});
