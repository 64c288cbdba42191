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
// ZK_MODEL_SEED and ZK_MODEL_RUNS set the seed and the number of runs; a
// failure is shrunk and printed with its seed. ZK_MODEL_ACTIONS, a
// counterexample as printed, tries that alone; ZK_MODEL_TRACE=1 shows each
// call the page makes on the folder.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import fc from "fast-check";

import { startApp } from "../../web/app.js";
import { performer } from "../../web/effects.js";
import { configFiles, sameBytes, sameFiles } from "../../web/names.js";
import { settingsFromMenu, settingsRun } from "../../web/programs.js";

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
  };
  const withoutConfig = new Map([...sample].filter(([name]) => name !== "ZK.CFG"));
  world.folders.push(newFolder("A", sample), newFolder("B", withoutConfig));
  return world;
}

function newFolder(name, files) {
  return { name, files: new Map([...files].map(([file, bytes]) => [file, { bytes, version: 0 }])) };
}

function fileKey(folder, name) {
  return `${folder.name}/${name}`;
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
async function pageCall(world, kind, name) {
  const index = world.calls++;
  if (process.env.ZK_MODEL_TRACE) {
    console.log(`call ${index} ${kind} ${name || ""}`);
  }
  for (const plan of world.planned.filter((planned) => !planned.done && planned.at <= index)) {
    if (plan.game && !OPEN_WINDOW.has(kind)) {
      plan.done = true;
      writeFromOutside(world, plan.game.folder, plan.game.name, plan.game.bytes);
    }
    if (plan.fail && plan.fail === kind) {
      plan.done = true;
      throw domError(kind === "getFile" ? "NotReadableError" : "InvalidStateError", `${kind} failed`);
    }
  }
  await Promise.resolve();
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
    world.gameSince.delete(key);
  }
}

function fileHandle(world, folder, name) {
  return {
    kind: "file",
    name,
    async getFile() {
      await pageCall(world, "getFile", name);
      const file = folder.files.get(name);
      if (!file) {
        throw domError("NotFoundError");
      }
      const bytes = file.bytes;
      return { name, size: bytes.length, arrayBuffer: async () => bytes.slice().buffer };
    },
    async createWritable() {
      await pageCall(world, "createWritable", name);
      let buffer = new Uint8Array(0);
      return {
        async write(bytes) {
          await pageCall(world, "write", name);
          buffer = bytes.slice();
        },
        async close() {
          await pageCall(world, "close", name);
          pageChanges(world, folder, name, "replace", buffer);
          const file = folder.files.get(name);
          folder.files.set(name, { bytes: buffer, version: (file ? file.version : 0) + 1 });
        },
        async abort() {},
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
      await pageCall(world, "entries");
      for (const name of [...folder.files.keys()]) {
        yield [name, fileHandle(world, folder, name)];
      }
    },
    async getFileHandle(name, options = {}) {
      await pageCall(world, "getFileHandle", name);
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
      await pageCall(world, "removeEntry", name);
      if (!folder.files.has(name)) {
        throw domError("NotFoundError");
      }
      pageChanges(world, folder, name, "remove", null);
      folder.files.delete(name);
    },
    async isSameEntry(other) {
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

function startPage(world) {
  const focused = [];
  const reads = [];
  const perform = performer({
    run: async (run, files) => runNatively(run, files),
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

function names(list) {
  return list.split(/, | and /).filter(Boolean);
}

// What a status says of the files on disk.
function claimsOf(text) {
  const claims = { written: [], putBack: [], removed: [], asBefore: [], notThere: [], leftEmpty: [] };
  // A sentence ends at a full stop before a blank or the end: a file's
  // name holds a full stop too.
  let found = text.match(/(?:Reset done|Settings saved): (.+?) written into the game folder\./);
  if (found) {
    claims.written.push(...names(found[1]));
  }
  found = text.match(/Written: (.+?)\.(?:\s|$)/);
  if (found && found[1] !== "none") {
    claims.written.push(...names(found[1]));
  }
  found = text.match(/Put back: (.+?)\.(?:\s|$)/);
  if (found && found[1] !== "none") {
    for (const part of found[1].split("; ")) {
      const made = part.match(/^(.+?), which the page made, (?:is|are) removed$/);
      const restored = part.match(/^(.+?) (?:is as it was|are as they were) before/);
      if (made) {
        claims.removed.push(...names(made[1]));
      } else if (restored) {
        claims.putBack.push(...names(restored[1]));
      } else {
        claims.putBack.push(...names(part));
      }
    }
  }
  for (const [key, pattern] of [
    ["asBefore", /(?:As they were|As the page wrote them): (.+?)\.(?:\s|$)/],
    ["notThere", /Still not there: (.+?)\.(?:\s|$)/],
    ["leftEmpty", /Left empty, since the page could not remove (?:it|them): (.+?)\.(?:\s|$)/],
  ]) {
    found = text.match(pattern);
    if (found) {
      claims[key].push(...names(found[1]));
    }
  }
  claims.nothing = /[Nn]othing was written|no file needed changing|Nothing changed|Nothing was put back|Nothing was run/.test(text);
  return claims;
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

function checkStatus(page, report, action) {
  const { world } = page;
  const claims = claimsOf(report.text);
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
    const [folderName, name] = key.split("/");
    const folder = page.world.folders.find((candidate) => candidate.name === folderName);
    const original = page.world.wayBackOriginals.get(key);
    if (page.world.gameSince.has(key) || sameBytes(original, written)) {
      continue;
    }
    if (!sameBytes(bytesOn(folder, name), written)) {
      continue;
    }
    const holder = accounts.find((candidate) => candidate.folder?.record === folder);
    const entry = holder && holder.wayBack.get(name);
    if (!entry || !sameBytes(entry.original, original) || !sameBytes(entry.written, written)) {
      fail(`${action}: the way back of ${key} is lost, though the folder holds what the page wrote`);
    }
  }
  // The files as they were, once the page wrote them, stay downloadable.
  for (const [key, original] of page.world.firstOriginals) {
    if (original === null) {
      continue;
    }
    const [folderName, name] = key.split("/");
    if (!state.originals.some((kept) => kept.from === folderName && kept.name === name && sameBytes(kept.bytes, original))) {
      fail(`${action}: ${key} as it was is no longer offered`);
    }
  }
}

// ---- The player's actions.

const SETTING_IDS = ["midi-music", "autosave", "frame-limiter"];

function gameBytes(sample, name, variant) {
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

const FAILABLE = ["entries", "getFile", "getFileHandle", "createWritable", "write", "close", "removeEntry"];

const actionArbitrary = fc.oneof(
  fc.record({ type: fc.constant("choose-folder"), folder: fc.integer({ min: 0, max: 1 }) }),
  fc.record({
    type: fc.constant("choose-files"),
    folder: fc.integer({ min: 0, max: 1 }),
    engine: fc.constantFrom("firefox", "chromium"),
  }),
  fc.record({ type: fc.constant("switch"), id: fc.constantFrom(...SETTING_IDS) }),
  fc.record({ type: fc.constantFrom("reset", "save", "put-back") }),
  fc.record({ type: fc.constant("put-in-place") }),
  fc.record({
    type: fc.constant("game"),
    folder: fc.integer({ min: 0, max: 1 }),
    name: fc.constantFrom("PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"),
    variant: fc.integer({ min: 0, max: 7 }),
  }),
  fc.record({
    type: fc.constant("game-during-next"),
    at: fc.integer({ min: 0, max: 14 }),
    folder: fc.integer({ min: 0, max: 1 }),
    name: fc.constantFrom("PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"),
    variant: fc.integer({ min: 0, max: 7 }),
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
      app.dispatch({ type: "choose", source: { files: chosenFiles(page.filesFolder, action.engine) } });
      break;
    case "switch": {
      if (state.settings === null) {
        return false;
      }
      const shown = { ...state.settings, ...state.switched };
      app.dispatch({ type: "switch", id: action.id, on: !shown[action.id] });
      break;
    }
    case "reset":
    case "save":
      if (state.source === null || (action.type === "save" && state.settings === null)) {
        return false;
      }
      section = action.type;
      app.dispatch({ type: "press", press: action.type, section });
      break;
    case "put-back":
      if (state.account.wayBack.size === 0 || state.account.lastPress === null) {
        return false;
      }
      section = state.account.lastPress;
      app.dispatch({ type: "press", press: "put-back", section });
      break;
    case "put-in-place": {
      const [name, offer] = [...state.account.downloads][0] || [];
      if (!name || !state.source || state.source.folder) {
        return false;
      }
      writeFromOutside(world, page.filesFolder, name, offer.bytes);
      break;
    }
    case "game":
      writeFromOutside(world, world.folders[action.folder], action.name, gameBytes(sample, action.name, action.variant));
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
    if (state.account.downloads.size > 0 && !after.chosen.includes("given up")) {
      fail(`${label}: downloads not yet put in place were dropped without a word: "${after.chosen}"`);
    }
  }
  if (section !== null) {
    const report = after.reports[section];
    if (!report) {
      fail(`${label}: the press said nothing`);
    }
    checkStatus(page, report, label);
    checkNothingOverwritten(page, label);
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

function status(page, section) {
  return page.app.state().reports[section]?.text || "";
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
      expect(state.chosen.includes("way back for this folder is kept"), `chosen again: "${state.chosen}"`);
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
      const { chosen } = page.app.state();
      expect(/The downloads of (PARTY\.ZKD and KORVALD\.ZKD|KORVALD\.ZKD and PARTY\.ZKD), not yet put in place, are given up/.test(chosen), `chosen: "${chosen}"`);
    },
  ],
];

async function main() {
  const sample = sampleGame();
  // One order of actions alone, as a failure prints it, to follow it.
  if (process.env.ZK_MODEL_ACTIONS) {
    await tryActions(sample, JSON.parse(process.env.ZK_MODEL_ACTIONS)[0]);
    console.log("PASSED: the actions given");
    return;
  }
  for (const [name, finding] of FINDINGS) {
    await finding(sample);
    console.log(`${name}: passed`);
  }
  const seed = Number(process.env.ZK_MODEL_SEED || Date.now() % 2147483647);
  const numRuns = Number(process.env.ZK_MODEL_RUNS || 5000);
  console.log(`trying ${numRuns} orders of actions, seed ${seed}`);
  await fc.assert(
    fc.asyncProperty(fc.array(actionArbitrary, { maxLength: 24 }), async (actions) => {
      await tryActions(sample, actions);
    }),
    { seed, numRuns },
  );
  console.log(`PASSED: the page's rules in ${numRuns} orders of actions and game writes (seed ${seed}), ` +
    `${FINDINGS.length} cases, ${runs.size} distinct runs of the programs`);
}

main().catch((error) => {
  console.log(`FAIL: ${error.message}`);
  if (error.cause) {
    console.log(`FAIL: ${error.cause.message}`);
  }
  process.exit(1);
});
