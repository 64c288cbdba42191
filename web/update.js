// The page's decisions, all of them: from the state and an event (a choice,
// a press, a switch, or what an effect found) to the next state and the
// effects to carry out (read, match a folder, run, write, focus). update
// awaits nothing, touches no page and reads no global; effects.js carries
// the effects out and hands back what each found as an event, and view.js
// draws the state.
//
// A choice or a press is a task, which goes through stages, each an effect
// and the event that answers it:
//   choose: match (a folder only) -> read -> settings
//   reset, save: read -> [settings, where ZK.CFG changed] -> run -> [write]
//   put-back: read -> [settings] -> write -> [settings, where ZK.CFG was put back]
//   drop: [read-dropped, a folder without a folder picker] -> choose

import {
  afterPutBack,
  knownAfterWrite,
  newAccount,
  putBackPlan,
  recordLeftEmpty,
  recordWrites,
  settleAccount,
} from "./account.js";
import {
  CONFIG_FILE_NAME,
  RESET_FILE_NAMES,
  configFiles,
  hasFile,
  differingFiles,
  isGameFileName,
  sameBytes,
  sameFiles,
} from "./names.js";
import { controls } from "./controls.js";
import { REFUSAL, resetRun, saveRun, settingsFromMenu, settingsOf, settingsRun } from "./programs.js";

const NO_REPORTS = { reset: null, save: null };

// The state: what the page shows and knows.
//  source: what the player chose, { folder } or { chosenFiles }, read again at
//    each press; account: what the page knows of it (account.js); kept: the
//    accounts of other folders whose way back is kept while the page is
//    open; originals: each file the page wrote, as it was before the page
//    first wrote it, { account, from, name, bytes, safe }, downloadable while
//    the page is open; safe once downloaded or put back as it was.
//  settings: ZK.CFG's settings as zkcfg's menu shows them, by switch (null
//    where it cannot read the file, settingsError then says why);
//    settingsFrom: the files they were read from (null before the first
//    read); switched: the player's own changes since, by switch.
//  chosen: what the last choice found, { outcome, notes } (null before the
//    first: the page's own text stands); reports: what each section's last
//    press found, { outcome, notes, failed, fates }: outcome and notes are
//    records that words.js says, fates what became of each file by name
//    (fatesOf below); task: the choice or press under way (null when none
//    is); log: every line of the log, a program's own as it printed it, an
//    outcome as its report.
//  A chosen folder that the page may not write into yet (dropped, its
//  permission not granted) has source.readOnly: it is read, and nothing is
//  written until the player allows it.
export function initialState({ runnable, folderPicker }) {
  return {
    runnable,
    folderPicker,
    source: null,
    chosen: null,
    account: newAccount(0, {}),
    kept: [],
    originals: [],
    nextAccount: 1,
    settings: null,
    settingsError: "",
    settingsFrom: null,
    switched: {},
    reports: NO_REPORTS,
    task: null,
    log: [],
  };
}

const step = (state, ...effects) => ({ state, effects });

export function update(state, event) {
  switch (event.type) {
    case "choose":
      return choose(state, event.source);
    case "drop":
      return drop(state, event);
    case "allowed":
      return allowed(state, event.granted);
    case "original-downloaded":
      return step({ ...state, originals: markSafe(state.originals, (original) => original.bytes === event.bytes) });
    case "press":
      return press(state, event.press, event.section);
    case "switch":
      return switchSetting(state, event.id, event.on);
    default:
      return state.task === null ? step(state) : advance(state, event);
  }
}

// The files as they were, those that which picks safe now (downloaded, or
// put back).
function markSafe(originals, which) {
  return originals.map((original) => (which(original) ? { ...original, safe: true } : original));
}

// A choice or a drop that chose nothing: what it found, said where a choice
// is said, and the focus on it; the choice before stays.
function nothingChosen(state, outcome) {
  return step({ ...state, chosen: { outcome, notes: [] } }, { type: "focus", section: "chosen" });
}

// What was dropped on the page: one folder (a handle where the browser has
// the folder picker, or else an entry whose files are read first), or files
// (droppedFiles, the browser's File objects). Anything else is said, and
// chooses nothing.
function drop(state, { folders, droppedFiles }) {
  if (!controls(state).choose) {
    return step(state);
  }
  if (folders.length > 1 || (folders.length === 1 && droppedFiles.length > 0)) {
    return nothingChosen(state, { say: "drop-refused", folderCount: folders.length, fileCount: droppedFiles.length });
  }
  const [one] = folders;
  if (one && one.folder) {
    return choose(state, one.writable ? { folder: one.folder } : { folder: one.folder, readOnly: true });
  }
  if (one) {
    return step({ ...state, task: { kind: "drop" } }, { type: "read-dropped", entry: one.entry });
  }
  if (!droppedFiles.some((file) => isGameFileName(file.name))) {
    return nothingChosen(state, { say: "no-game-file-dropped" });
  }
  return choose(state, { chosenFiles: droppedFiles });
}

function allowed(state, granted) {
  if (!controls(state).allowWriting) {
    return step(state);
  }
  if (!granted) {
    return step({ ...state, chosen: { outcome: { say: "writing-not-allowed" }, notes: [] } });
  }
  return step({ ...state, source: { folder: state.source.folder } });
}

// The player's switches that differ from the settings: a switch turned back
// to what the file holds is no change.
function stillSwitched(switched, settings) {
  if (settings === null) {
    return switched;
  }
  return Object.fromEntries(Object.entries(switched).filter(([id, on]) => settings[id] !== on));
}

function switchSetting(state, id, on) {
  if (!controls(state).switches) {
    return step(state);
  }
  return step({ ...state, switched: stillSwitched({ ...state.switched, [id]: on }, state.settings) });
}

// What the player chose: another folder's account is looked for first,
// where a folder was chosen.
function choose(state, source) {
  if (!controls(state).choose) {
    return step(state);
  }
  // A chosen file carries no folder: two of one name cannot be told apart.
  const names = source.chosenFiles ? source.chosenFiles.map((file) => file.name).filter(isGameFileName) : [];
  const twice = names.find((name, index) => names.indexOf(name) !== index);
  if (twice) {
    return nothingChosen(state, { say: "chosen-twice", name: twice });
  }
  const task = { kind: "choose", source, notes: [] };
  const next = { ...state, task, reports: NO_REPORTS };
  if (!source.folder) {
    return arrive(next, null);
  }
  const candidates = [state.account, ...state.kept].filter((account) => account.folder !== null);
  return step(
    { ...next, task: { ...task, candidates } },
    { type: "match", folder: source.folder, folders: candidates.map((account) => account.folder) },
  );
}

// Takes the account of what was chosen (matched, or a new one): the account
// left is kept where it has a way back, and its downloads, given up, are
// said to be.
function arrive(state, matched) {
  const { source } = state.task;
  const leaving = state.account;
  const notes = [];
  let { kept, nextAccount } = state;
  let account;
  if (matched !== null && matched.id === leaving.id) {
    account = leaving;
  } else {
    kept = kept.filter((other) => matched === null || other.id !== matched.id);
    if (leaving.wayBack.size > 0) {
      kept = [...kept, leaving];
      notes.push({ say: "way-back-kept", folder: leaving.name });
    }
    if (leaving.downloads.size > 0) {
      notes.push({ say: "downloads-given-up", names: [...leaving.downloads.keys()] });
    }
    account = matched !== null ? { ...matched, folder: source.folder } : newAccount(nextAccount++, source);
  }
  return step(
    {
      ...state,
      source,
      account,
      kept,
      nextAccount,
      settings: null,
      settingsError: "",
      settingsFrom: null,
      switched: {},
      task: { kind: "choose", source, notes },
    },
    { type: "read", source },
  );
}

function press(state, kind, section) {
  if (!controls(state)[kind === "put-back" ? "putBack" : kind]) {
    return step(state);
  }
  return step(
    { ...state, task: { kind, section, source: state.source, notes: [] }, reports: NO_REPORTS },
    { type: "read", source: state.source },
  );
}

// The task's next stage, by what its last effect found.
function advance(state, event) {
  const { task } = state;
  if (task.kind === "drop") {
    const next = { ...state, task: null };
    return event.type === "dropped-files"
      ? choose(next, { chosenFiles: event.chosenFiles })
      : step({ ...next, chosen: { outcome: { say: "dropped-folder-unread" }, notes: [] } });
  }
  switch (event.type) {
    case "matched":
      return arrive(state, event.index >= 0 ? task.candidates[event.index] : null);
    case "read":
      return task.kind === "choose" ? chosenRead(state, event.files) : pressRead(state, event.files);
    case "read-failed":
      return readFailed(state, event.error);
    case "ran":
      return ran(state, event.result);
    case "run-failed":
      return runFailed(state, event.error);
    case "wrote":
      return task.kind === "put-back" ? putBackWrote(state, event.tally) : runWrote(state, event.tally);
    case "failed":
      return pageFailed(state, event.error);
    default:
      return step(state);
  }
}

function withTask(state, fields) {
  return { ...state, task: { ...state.task, ...fields } };
}

function runLog(run, result) {
  const end = result.printed && !result.printed.endsWith("\n") ? "\n" : "";
  return [
    { text: `> ${run.command}\n`, className: "command" },
    { text: result.printed + end },
  ];
}

// A write that stopped because the folder itself is gone, or the page's
// access to it withdrawn: of the files it had not reached, nothing is known.
const UNREACHABLE = ["NotFoundError", "NotAllowedError", "SecurityError"];
function unreachable(tally) {
  return Boolean(tally.error) && UNREACHABLE.includes(tally.error.name);
}

// A read that stopped for the folder itself (a file's own absence, or its
// refusal, names the file).
function folderUnread(source, error) {
  const cause = error.error || error;
  return Boolean(source.folder) && UNREACHABLE.includes(cause.name) &&
    (cause.name !== "NotFoundError" || !error.fileName);
}

// What became of each file in a write's tally, by name: "written" (holds
// the press's bytes, created or rewritten), "removed", "put back" (as it
// was), "as before" (left as it was), "not there" (still), "left empty"
// (created, and not removed again), "changed by the game" (written by the
// game meanwhile, left to it), "not reached" (the folder could not be
// reached).
function fatesOf(tally, done) {
  const fates = {};
  const gone = tally.notThereBefore.filter((name) => !tally.leftEmpty.includes(name));
  const lost = unreachable(tally);
  for (const [names, fate] of [
    [tally.untouched, lost ? "not reached" : "as before"],
    [gone, lost ? "not reached" : "not there"],
    [tally.leftEmpty, lost ? "not reached" : "left empty"],
    [tally.changed, "changed by the game"],
  ]) {
    for (const name of names) {
      fates[name] = fate;
    }
  }
  for (const name of tally.finished) {
    fates[name] = done(name);
  }
  return fates;
}

// A press ends: what it found (the notes of its read after it) under its
// button and in the log, the focus on it.
function finish(state, outcome, { failed = false, log = [], fates = {} } = {}) {
  const { task } = state;
  const report = { outcome, notes: task.notes, failed, fates };
  return step(
    {
      ...state,
      account: { ...state.account, lastPress: task.section },
      reports: { ...NO_REPORTS, [task.section]: report },
      log: [...state.log, ...log, { report }],
      task: null,
    },
    { type: "focus", section: task.section },
  );
}

// A choice ends: what was chosen, and the focus on it.
function finishChoice(state, outcome, { report = null, log = [] } = {}) {
  return step(
    {
      ...state,
      chosen: { outcome, notes: state.task.notes },
      reports: report === null ? NO_REPORTS : { ...NO_REPORTS, save: report },
      log: [...state.log, ...log],
      task: null,
    },
    { type: "focus", section: "chosen" },
  );
}

function chosenRead(state, files) {
  const settled = settleAccount(state.account, files);
  const notes = [...state.task.notes, ...settled.notes];
  if (settled.account.wayBack.size > 0) {
    notes.push({ say: "way-back-kept-here" });
  }
  const run = settingsRun();
  return step(
    withTask({ ...state, account: settled.account, settingsFrom: configFiles(files) }, {
      stage: "settings",
      files,
      notes,
      run,
    }),
    { type: "run", run, files },
  );
}

function pressRead(state, files) {
  const settled = settleAccount(state.account, files, state.task.kind === "put-back");
  const next = withTask({ ...state, account: settled.account }, { files, notes: settled.notes });
  if (state.settingsFrom !== null && sameFiles(configFiles(files), state.settingsFrom)) {
    return proceed(next);
  }
  const run = settingsRun();
  return step(withTask(next, { stage: "settings", run }), { type: "run", run, files });
}

// The settings as a run of zkcfg found them in files: the switches the
// player did not touch follow them.
function withSettings(state, result, files) {
  const { settings, settingsError } = settingsOf(result);
  return {
    ...state,
    settings,
    settingsError,
    settingsFrom: configFiles(files),
    switched: stillSwitched(state.switched, settings),
  };
}

function ran(state, result) {
  const { task } = state;
  if (task.kind === "choose") {
    return chosenSettings(state, result);
  }
  if (task.stage === "settings") {
    const notes =
      state.settingsFrom === null
        ? task.notes
        : [...task.notes, { say: "settings-changed", errors: settingsOf(result).settingsError }];
    return proceed(withTask(withSettings(state, result, task.files), { notes }));
  }
  if (task.stage === "settings-after") {
    const next = withSettings({ ...state, switched: {} }, result, state.account.known);
    return finish(next, task.outcome, { failed: task.failed, fates: task.fates });
  }
  return runDone(state, result);
}

// What a choice found: the game files, by name, and where from.
function chosenOutcome(source, files) {
  return {
    say: "chosen",
    folder: source.folder ? source.folder.name : null,
    names: [...files.keys()].sort(),
    noConfig: !source.folder && !hasFile(files, CONFIG_FILE_NAME),
    readOnly: Boolean(source.readOnly),
  };
}

function chosenSettings(state, result) {
  const { task } = state;
  const next = withSettings(state, result, task.files);
  const chosen = chosenOutcome(task.source, task.files);
  if (next.settings !== null) {
    return finishChoice(next, chosen);
  }
  const report = { outcome: { say: "settings-failure", errors: next.settingsError }, notes: [], failed: true, fates: {} };
  return finishChoice(next, chosen, { report, log: [...runLog(task.run, result), { report }] });
}

// The press's own work, once its read and the settings are settled.
function proceed(state) {
  const { task, account } = state;
  if (task.kind === "put-back") {
    if (account.wayBack.size === 0) {
      return finish(state, { say: "nothing-put-back" }, { failed: true });
    }
    const { toWrite, expected } = putBackPlan(account.wayBack);
    return step(withTask(state, { stage: "write", toWrite, wayBack: account.wayBack }), {
      type: "write",
      folder: account.folder,
      toWrite,
      expected,
    });
  }
  if (task.kind === "save" && state.settings === null) {
    return finish(state, { say: "settings-failure", errors: state.settingsError }, { failed: true });
  }
  const run = task.kind === "reset" ? resetRun() : saveRun(state.settings, state.switched);
  return step(withTask(state, { stage: "run", run }), { type: "run", run, files: task.files });
}

// A run of the press's program ended: its refusal or report said, or the
// files it changed written into the folder or offered as downloads.
function runDone(state, result) {
  const { task } = state;
  const log = runLog(task.run, result);
  if (result.status !== 0) {
    const missing = RESET_FILE_NAMES.filter((name) => !hasFile(task.files, name));
    const outcome =
      task.kind === "reset" && missing.length > 0
        ? { say: "reset-missing", missing, inFolder: Boolean(task.source.folder) }
        : { say: "stopped", program: task.run.program, errors: result.errors.trim() };
    return finish(state, outcome, { failed: true, log });
  }
  if (task.kind === "reset" && result.output.includes(REFUSAL)) {
    return finish(state, { say: "refused" }, { log });
  }
  const toWrite = differingFiles(task.files, result.files);
  if (!task.source.folder) {
    return offer(state, toWrite, result, log);
  }
  if (toWrite.size === 0) {
    return finish(state, { say: "none", press: task.kind }, { log });
  }
  const expected = new Map([...toWrite.keys()].map((name) => [name, task.files.get(name) ?? null]));
  return step(withTask(state, { stage: "write", toWrite, result, log }), {
    type: "write",
    folder: state.account.folder,
    toWrite,
    expected,
  });
}

// The files the run changed (differing) as downloads, made from the files
// as read; a file of the program's own that the run leaves as it is needs
// no download, whatever an earlier run made of it.
function offer(state, differing, result, log) {
  const { task, account } = state;
  const own = task.kind === "reset" ? RESET_FILE_NAMES : [CONFIG_FILE_NAME];
  const downloads = new Map(account.downloads);
  const notes = [...task.notes];
  for (const [name, bytes] of result.files) {
    const ownFile = own.includes(name.toUpperCase());
    if (ownFile && !differing.has(name) && downloads.has(name) && sameBytes(task.files.get(name), bytes)) {
      downloads.delete(name);
      notes.push({ say: "earlier-withdrawn", name });
    }
  }
  // A ZK.CFG that zkcfg created where none was chosen holds the defaults.
  const noConfig = !hasFile(task.files, CONFIG_FILE_NAME);
  for (const [name, bytes] of differing) {
    const fromDefaults = noConfig && name.toUpperCase() === CONFIG_FILE_NAME;
    downloads.set(name, { bytes, fromDefaults, run: task.run, madeFrom: task.files });
    if (fromDefaults) {
      notes.push({ say: "from-defaults", name });
    }
  }
  const next = withTask({ ...state, account: { ...account, downloads } }, { notes });
  if (differing.size === 0) {
    return finish(next, { say: "none", press: task.kind }, { log });
  }
  const names = [...differing.keys()];
  const earlier = [...downloads.keys()].filter((name) => !differing.has(name));
  return finish(next, { say: "offered", press: task.kind, names, earlier }, { log });
}

// Each file the page writes into a folder for the first time, as it was
// then (asRead, as the press read it): downloadable while the page is open.
function withOriginals(originals, account, asRead, finished) {
  const added = finished
    .filter((name) => !account.wayBack.has(name) && asRead.get(name) != null)
    .filter((name) => !originals.some((listed) => listed.account === account.id && listed.name === name))
    .map((name) => ({ account: account.id, from: account.name, name, bytes: asRead.get(name) }));
  return [...originals, ...added];
}

function runWrote(state, tally) {
  const { task, account } = state;
  const fates = fatesOf(tally, () => "written");
  if (tally.changed.length > 0 && tally.finished.length === 0) {
    return finish(state, { say: "changed-since-read", changed: tally.changed }, { failed: true, log: task.log, fates });
  }
  const afterWrite = recordLeftEmpty(
    {
      ...account,
      known: knownAfterWrite(account.known, task.toWrite, tally.finished),
      wayBack: recordWrites(account.wayBack, task.files, task.toWrite, tally.finished),
    },
    tally.leftEmpty,
  );
  let next = {
    ...state,
    account: afterWrite,
    originals: withOriginals(state.originals, account, task.files, tally.finished),
  };
  if (tally.error || tally.changed.length > 0) {
    const outcome = { say: "write-failed", putBack: false, tally, unreachable: unreachable(tally) };
    return finish(settingsFromLeftEmpty(next, tally), outcome, { failed: true, log: task.log, fates });
  }
  // The switches show what the folder's file now holds.
  if (task.kind === "save") {
    const saved = settingsFromMenu(task.result.output);
    next = {
      ...next,
      settings: saved,
      settingsError: "",
      settingsFrom: configFiles(afterWrite.known),
      switched: stillSwitched(state.switched, saved),
    };
  }
  return finish(next, { say: "written", press: task.kind, names: [...task.toWrite.keys()] }, { log: task.log, fates });
}

// An empty ZK.CFG that a write left holds the settings as none did (zkcfg
// reads both as the defaults): the settings are read from it now.
function settingsFromLeftEmpty(state, tally) {
  if (!tally.leftEmpty.some((name) => name.toUpperCase() === CONFIG_FILE_NAME)) {
    return state;
  }
  return { ...state, settingsFrom: configFiles(state.account.known) };
}

// Put back: the files written back; where ZK.CFG was among them, the
// settings are read again from what was put back and the switches cleared.
function putBackWrote(state, tally) {
  const { task, account } = state;
  const created = (name) => task.wayBack.get(name).before === null;
  const fates = fatesOf(tally, (name) => (created(name) ? "removed" : "put back"));
  if (tally.changed.length > 0 && tally.finished.length === 0) {
    return finish(state, { say: "changed-since-read", changed: tally.changed }, { failed: true, fates });
  }
  const putBack = recordLeftEmpty(
    {
      ...account,
      known: knownAfterWrite(account.known, task.toWrite, tally.finished),
      wayBack: afterPutBack(account.wayBack, tally.finished),
    },
    tally.leftEmpty,
  );
  const back = (original) =>
    original.account === account.id && tally.finished.includes(original.name) &&
    sameBytes(task.wayBack.get(original.name).before, original.bytes);
  const next = settingsFromLeftEmpty(
    { ...state, account: putBack, originals: markSafe(state.originals, back) },
    tally,
  );
  const failed = Boolean(tally.error) || tally.changed.length > 0;
  const outcome = failed
    ? { say: "write-failed", putBack: true, tally, unreachable: unreachable(tally) }
    : {
        say: "put-back",
        restored: tally.finished.filter((name) => !created(name)),
        removed: tally.finished.filter(created),
      };
  if (!tally.finished.some((name) => name.toUpperCase() === CONFIG_FILE_NAME)) {
    return finish(next, outcome, { failed, fates });
  }
  const run = settingsRun();
  return step(withTask(next, { stage: "settings-after", outcome, failed, fates, run }), {
    type: "run",
    run,
    files: putBack.known,
  });
}

// A read that failed decides nothing about the folder. Downloads, though,
// were made from the chosen files as they were, which the page can no
// longer tell: they are withdrawn.
function readFailed(state, error) {
  const { task } = state;
  const outcome = {
    say: "read-failed",
    inFolder: Boolean(task.source.folder),
    error,
    pressing: task.kind !== "choose",
    unreachable: folderUnread(task.source, error),
  };
  if (task.kind === "choose") {
    return finishChoice(state, outcome);
  }
  let next = state;
  if (!task.source.folder && state.account.downloads.size > 0) {
    next = withTask(
      { ...state, account: { ...state.account, downloads: new Map() } },
      { notes: [...task.notes, { say: "downloads-withdrawn" }] },
    );
  }
  return finish(next, outcome, { failed: true });
}

function runFailed(state, error) {
  const { task } = state;
  if (task.kind === "choose") {
    const report = { outcome: { say: "run-failed", error }, notes: [], failed: true, fates: {} };
    return finishChoice(state, chosenOutcome(task.source, task.files), { report });
  }
  // The settings could not be read from the files as they are now: none
  // are shown, rather than those of a ZK.CFG that has changed since.
  const unread = { ...state, settings: null, settingsError: error.name, switched: {} };
  if (task.stage === "settings-after") {
    return finish(unread, task.outcome, { failed: task.failed, fates: task.fates });
  }
  return finish(task.stage === "settings" ? unread : state, { say: "not-run", error }, { failed: true });
}

// The page failed of itself: it can no longer tell what the files hold, and
// so offers no download made from them. The way back stays: the next read
// checks it.
function pageFailed(state, error) {
  const { task } = state;
  const account = { ...state.account, known: null, downloads: new Map() };
  const outcome = { say: "page-failed", inFolder: Boolean(task.source.folder), error };
  if (task.kind === "choose") {
    return finishChoice({ ...state, account }, outcome);
  }
  return finish({ ...state, account }, outcome, { failed: true });
}
