"use strict";
// What the page knows and what each press does with it: choosing the game's
// files, switching a setting, Reset, Save settings and putting the files
// back. Every press reads the files as they are at that moment, settles the
// account (account.js), runs a program on copies (run.js) and works out its
// outcome; commit alone changes the state, and view.js draws it.

const RESET_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD"];
const NO_REPORTS = { reset: null, save: null };

const state = {
  runnable: true,
  folderPicker: false,
  // What the player chose: { folder } or { files }, read again at each press.
  source: null,
  chosen: "No files chosen yet.",
  // The account of the game's files: known, downloads and wayBack, as
  // account.js tells them.
  known: null,
  downloads: new Map(),
  wayBack: new Map(),
  // ZK.CFG's settings as zkcfg's menu shows them, by switch (null where it
  // cannot read the file), the files they were read from (null before the
  // first read), and the player's own changes since, by switch.
  settings: null,
  settingsFrom: null,
  switched: {},
  reports: NO_REPORTS, // what each button's press said
  lastPress: null, // the section whose press the downloads and the way back stand under
  busy: false,
};

// The one place that changes the state: merges changes into it, adds the
// log's lines, revokes the download addresses nothing offers any more, and
// draws the page; after a press, focus is its section.
function commit(changes, { log = [], focus = null } = {}) {
  const offered = offeredUrls(state);
  appendToLog(log);
  Object.assign(state, changes);
  const stillOffered = offeredUrls(state);
  for (const url of offered) {
    if (!stillOffered.has(url)) {
      URL.revokeObjectURL(url);
    }
  }
  draw(state);
  if (focus) {
    showOutcome(focus);
  }
}

// A promise's value or its error, so that a failed run is told apart from
// what comes after it.
function attempt(promise) {
  return promise.then(
    (value) => ({ value }),
    (error) => ({ error }),
  );
}

function runLog(result) {
  const printed = result.printed && !result.printed.endsWith("\n") ? "\n" : "";
  return [
    { text: `> ${result.command}\n`, className: "command" },
    { text: result.printed + printed },
  ];
}

// What a press comes to: its words, said under its button and in the log,
// and the state it leaves. changes may carry notes, said after the words.
function outcome(changes, log, text, failed = false) {
  const words = [text, ...(changes.notes || [])].join(" ");
  const { notes, ...stateChanges } = changes;
  return {
    changes: stateChanges,
    log: [...log, { text: `${words}\n\n`, className: failed ? "outcome failed" : "outcome" }],
    report: { text: words, failed },
  };
}

const count = (number) => number.toLocaleString("en");

// Why a game file could not be read, in the words of what was chosen;
// pressing, where a press found it.
function readFailureText(source, error, pressing) {
  const then = pressing ? ", then press once more." : ".";
  if (error.reason === "too large") {
    return (
      `${error.fileName} holds ${count(error.size)} bytes, more than the ` +
      `${count(PAGE_FILE_LIMIT)} (${PAGE_FILE_LIMIT / 1024 / 1024} MiB) that this page takes. ` +
      "The programs of the download for Windows or Linux have no such limit: use them for " +
      "this game."
    );
  }
  const name = error.fileName || "The game folder";
  const why = error.error && error.error.name ? ` (${error.error.name})` : "";
  if (source.folder) {
    return (
      `${name} could not be read from the folder${why}: the game may be holding it open, or ` +
      "the folder may have been moved or removed since it was chosen. Close the game, or " +
      `choose the folder again${then}`
    );
  }
  return (
    `${name} could not be read${why}: it may have changed or gone since it was chosen. ` +
    `Choose the files again${then}`
  );
}

// A read that failed decides nothing about the folder. Downloads, though,
// were made from the chosen files as they were, which the page can no
// longer tell: they are withdrawn.
function readFailureOutcome(source, error) {
  const changes = { notes: [] };
  if (!source.folder && state.downloads.size > 0) {
    changes.downloads = new Map();
    changes.notes.push(
      "The earlier downloads are withdrawn: they were made from the files as they were.",
    );
  }
  return outcome(changes, [], `${readFailureText(source, error, true)} Nothing was run.`, true);
}

// A run that ended with a report: the program stopped, and its report says
// why; the page keeps nothing of it.
function stoppedText(program, result) {
  return `${program} stopped, and nothing was written: ${result.errors.trim()}`;
}

// A folder write that failed part way: which files got their new bytes and
// what the others hold, in the words given for each.
function folderWriteFailure(failed, write, doneWord, asBeforeWord) {
  const untouched = write.untouched.filter((name) => !write.notThere.includes(name));
  const gone = write.notThere.filter((name) => !write.leftEmpty.includes(name));
  const parts = [
    `${failed} (${write.error.message || write.error}).`,
    `${doneWord}: ${write.replaced.length > 0 ? listNames(write.replaced) : "none"}.`,
  ];
  if (untouched.length > 0) {
    parts.push(`${asBeforeWord}: ${listNames(untouched)}.`);
  }
  if (gone.length > 0) {
    parts.push(`Still not there: ${listNames(gone)}.`);
  }
  if (write.leftEmpty.length > 0) {
    parts.push(
      `Left empty, since the page could not remove ${forCount(write.leftEmpty, "it", "them")}: ` +
        `${listNames(write.leftEmpty)}.`,
    );
  }
  return parts.join(" ");
}

function notRunOutcome(account, error) {
  return outcome(account, [], `The program could not run (${error}). Nothing was written.`, true);
}

// What each press says once its run is delivered: written into the folder, or
// made as downloads, or no file changed.
const RESET_WORDS = {
  none: "Reset done: no file needed changing.",
  written: (names) => `Reset done: ${listNames(names)} written into the game folder.`,
  offered: (names) =>
    `The reset is made as downloads: download ${listNames(names)} below and put ` +
    `${forCount(names, "it", "them")} into the game's folder. Until you do, the game's files ` +
    "are as they were.",
  then: " Then start Thalvenor and form a new party.",
};
const SAVE_WORDS = {
  none: "Nothing saved: no file needed changing.",
  written: (names) => `Settings saved: ${listNames(names)} written into the game folder.`,
  offered: (names) =>
    `The new settings are made as a download: download ${listNames(names)} below and put ` +
    `${forCount(names, "it", "them")} into the game's folder. Until you do, the game's ` +
    "settings are as they were.",
  then: "",
};

// Delivers a run's changes: written into the folder, or offered as downloads.
// run: { source, files (as read), result, own (the names the program works
// on), words }. account: what the press made of its read, its notes said
// after the press's own words. Resolves to the outcome; into the folder,
// also whether the folder holds what the run gave (written).
function deliverRun(run, account, log) {
  const made = runChanges(run.files, run.result.files);
  if (run.source.folder) {
    return writeRun(run, made, account, log);
  }
  return offerRun(run, made, account, log);
}

async function writeRun(run, made, account, log) {
  if (made.size === 0) {
    return { written: true, ...outcome(account, log, run.words.none + run.words.then) };
  }
  const write = await writeIntoFolder(run.source.folder, made);
  const changes = {
    ...account,
    known: knownAfterWrite(account.known, made, write.replaced),
    wayBack: recordWrites(account.wayBack, run.files, made, write.replaced),
  };
  if (write.error) {
    const failed = "Writing into the folder failed";
    const text = folderWriteFailure(failed, write, "Written", "As they were");
    return { written: false, ...outcome(changes, log, text, true) };
  }
  const text = run.words.written([...made.keys()]) + run.words.then;
  return { written: true, ...outcome(changes, log, text) };
}

function offerRun(run, made, account, log) {
  const downloads = new Map(account.downloads);
  const notes = [...account.notes];
  // A file of the program's own that the run leaves as it is needs no
  // download, whatever an earlier run made of it.
  for (const [name, bytes] of run.result.files) {
    const own = run.own.includes(name.toUpperCase());
    if (own && !made.has(name) && downloads.has(name) && sameBytes(run.files.get(name), bytes)) {
      downloads.delete(name);
      notes.push(
        `The earlier download of ${name} is withdrawn: ${name} already holds what this run gives.`,
      );
    }
  }
  // A ZK.CFG that zkcfg made where none was chosen holds the defaults.
  const noConfig = !hasFile(run.files, CONFIG_FILE_NAME);
  for (const [name, bytes] of made) {
    const fromDefaults = noConfig && name.toUpperCase() === CONFIG_FILE_NAME;
    downloads.set(name, { bytes, url: downloadUrl(bytes), fromDefaults });
    if (fromDefaults) {
      notes.push(`No ZK.CFG was chosen, so this ${name} is made from the upgrade's defaults.`);
    }
  }
  const changes = { ...account, downloads, notes };
  if (made.size === 0) {
    return outcome(changes, log, run.words.none + run.words.then);
  }
  const names = [...made.keys()];
  const earlier = [...downloads.keys()].filter((name) => !made.has(name));
  const alsoOffered =
    earlier.length > 0
      ? ` ${listNames(earlier)}, changed before, ${forCount(earlier, "is", "are")} there too.`
      : "";
  return outcome(changes, log, run.words.offered(names) + alsoOffered + run.words.then);
}

// Where zkreset stopped: a game file missing, or its own report.
function resetFailure(source, files, result) {
  const missing = RESET_FILE_NAMES.filter((name) => !hasFile(files, name));
  if (missing.length > 0) {
    const where = source.folder ? "the folder holds no" : "not chosen:";
    return (
      `zkreset stopped: ${where} ${listNames(missing)}. The reset needs both PARTY.ZKD and ` +
      `KORVALD.ZKD: ${source.folder ? "choose the game's folder" : "choose them both"}, then ` +
      "press Reset again. Nothing was written."
    );
  }
  return stoppedText("zkreset", result);
}

async function resetOutcome(source, files, account) {
  const ran = await attempt(runZkreset(files));
  if (ran.error) {
    return notRunOutcome(account, ran.error);
  }
  const result = ran.value;
  const log = runLog(result);
  if (result.status !== 0) {
    return outcome(account, log, resetFailure(source, files, result), true);
  }
  if (result.output.includes(REFUSAL)) {
    return outcome(
      account,
      log,
      "Nothing changed: a party is formed in this game. Disperse it in Thalvenor first, " +
        "then press Reset again.",
    );
  }
  const run = { source, files, result, own: RESET_FILE_NAMES, words: RESET_WORDS };
  return deliverRun(run, account, log);
}

// The player's changes that differ from the settings: a switch turned back
// to what the file holds is no change.
function ownChanges(switched, settings) {
  if (settings === null) {
    return switched;
  }
  return Object.fromEntries(Object.entries(switched).filter(([id, on]) => settings[id] !== on));
}

// The settings where ZK.CFG has changed since they were read: the switches
// the player did not touch then follow the file, and notes say so.
async function settingsNow(files) {
  const from = configFiles(files);
  if (state.settingsFrom !== null && sameFiles(from, state.settingsFrom)) {
    const { settings, settingsFrom, switched } = state;
    return { changes: { settings, settingsFrom, switched }, notes: [] };
  }
  const { settings, result } = await readSettings(files);
  const changes = { settings, settingsFrom: from, switched: ownChanges(state.switched, settings) };
  if (state.settingsFrom === null) {
    return { changes, notes: [] };
  }
  const note =
    settings === null
      ? `ZK.CFG has changed since the page read it, and zkcfg cannot read it now ` +
        `(${result.errors.trim()}): the settings cannot be changed.`
      : "ZK.CFG has changed since the page read it: the switches you did not touch show " +
        "what it holds now.";
  return { changes, notes: [note] };
}

function settingsFailure(result) {
  return `${stoppedText("zkcfg", result)} The settings cannot be changed.`;
}

// Applies the player's own changes to ZK.CFG as now read; every other
// setting stays as the file holds it.
async function saveOutcome(source, files, account) {
  const current = account.settings;
  if (current === null) {
    const read = await readSettings(files);
    return outcome(account, runLog(read.result), settingsFailure(read.result), true);
  }
  const ran = await attempt(runZkcfg(saveAnswers(current, account.switched), files));
  if (ran.error) {
    return notRunOutcome(account, ran.error);
  }
  const result = ran.value;
  const log = runLog(result);
  if (result.status !== 0) {
    return outcome(account, log, stoppedText("zkcfg", result), true);
  }
  const run = { source, files, result, own: [CONFIG_FILE_NAME], words: SAVE_WORDS };
  const delivered = await deliverRun(run, account, log);
  // The switches show what the folder's file now holds. A download is on
  // no disk yet: there they still show the player's changes.
  if (delivered.written) {
    const saved = settingsFromMenu(result.output);
    Object.assign(delivered.changes, {
      settings: saved,
      settingsFrom: configFiles(delivered.changes.known),
      switched: ownChanges(account.switched, saved),
    });
  }
  return delivered;
}

function putBackText(wayBack, putBack) {
  const restored = putBack.filter((name) => wayBack.get(name).original !== null);
  const removed = putBack.filter((name) => wayBack.get(name).original === null);
  const parts = [];
  if (restored.length > 0) {
    const are = forCount(restored, "is as it was", "are as they were");
    parts.push(
      `${listNames(restored)} ${are} before the page first wrote ` +
        forCount(restored, "it", "them"),
    );
  }
  if (removed.length > 0) {
    const are = forCount(removed, "is", "are");
    parts.push(`${listNames(removed)}, which the page made, ${are} removed`);
  }
  return `Put back: ${parts.join("; ")}.`;
}

// Writes back what each file the page wrote held before its first write,
// removing those it made; the switches then show ZK.CFG as put back.
async function putBackOutcome(source, files, account) {
  const wayBack = account.wayBack;
  if (wayBack.size === 0) {
    return outcome(account, [], "Nothing was put back.", true);
  }
  const restore = originals(wayBack);
  const write = await writeIntoFolder(source.folder, restore);
  const known = knownAfterWrite(account.known, restore, write.replaced);
  const changes = { ...account, known, wayBack: afterPutBack(wayBack, write.replaced) };
  if (write.replaced.some((name) => name.toUpperCase() === CONFIG_FILE_NAME)) {
    const { settings } = await readSettings(known);
    Object.assign(changes, { settings, settingsFrom: configFiles(known), switched: {} });
  }
  if (write.error) {
    const text = folderWriteFailure(
      "Putting the files back failed",
      write,
      "Put back",
      "As the page wrote them",
    );
    return outcome(changes, [], text, true);
  }
  return outcome(changes, [], putBackText(wayBack, write.replaced));
}

// What the page can say when it fails of itself: it can no longer tell
// what the files hold, and so offers no download made from them. The way
// back stays: the next read checks it. Only a folder is ever written to.
function pageFailureOutcome(source, error) {
  const written = source.folder
    ? "What it wrote into the folder, if anything, stays there: look at the game's files " +
      "before you press again."
    : "Nothing was written.";
  return outcome(
    { known: null, downloads: new Map() },
    [],
    `The page stopped on an error of its own (${error}). ${written}`,
    true,
  );
}

// What a press comes to: it reads the files of what is chosen as they are
// now, settles the account and the settings, and works out the outcome.
async function pressOutcome(source, work) {
  const read = await attempt(readSource(source));
  if (read.error) {
    return readFailureOutcome(source, read.error);
  }
  const files = read.value;
  const worked = await attempt(
    (async () => {
      const settled = settleAccount(state, files);
      const settings = await settingsNow(files);
      const notes = [...settled.notes, ...settings.notes];
      return work(source, files, { ...settled, ...settings.changes, notes });
    })(),
  );
  return worked.error ? pageFailureOutcome(source, worked.error) : worked.value;
}

// A press: with every control disabled, works out its outcome and hands
// it to commit, which gives the focus to what it said.
async function press(section, work) {
  const source = state.source;
  commit({ busy: true, reports: NO_REPORTS });
  const done = await pressOutcome(source, work);
  const reports = { ...NO_REPORTS, [section]: done.report };
  commit(
    { ...done.changes, reports, lastPress: section, busy: false },
    { log: done.log, focus: section },
  );
}

function describeChosen(source, files, notes) {
  const names = [...files.keys()].sort();
  if (names.length === 0) {
    return "None of the chosen files is a game file.";
  }
  const where = source.folder ? `From the folder ${source.folder.name}: ` : "Chosen: ";
  const words = [`${where}${names.join(", ")}.`];
  if (!source.folder && !hasFile(files, CONFIG_FILE_NAME)) {
    words.push("No ZK.CFG was chosen: the switches show the upgrade's defaults.");
  }
  return [...words, ...notes].join(" ");
}

async function isSameFolder(before, now) {
  if (!before || !before.folder || !now.folder) {
    return false;
  }
  return before.folder.isSameEntry(now.folder).catch(() => false);
}

// Takes what the player chose and reads it once to show its files and
// settings; every press reads it again. Another choice is a new account;
// the same folder chosen again keeps its way back.
async function choose(source) {
  commit({ busy: true, reports: NO_REPORTS });
  const same = await isSameFolder(state.source, source);
  commit({
    source,
    known: same ? state.known : null,
    downloads: new Map(),
    wayBack: same ? state.wayBack : new Map(),
    settings: null,
    settingsFrom: null,
    switched: {},
    lastPress: same ? state.lastPress : null,
  });
  const read = await attempt(readSource(source));
  if (read.error) {
    commit({ chosen: readFailureText(source, read.error, false), busy: false });
    return;
  }
  const files = read.value;
  const { notes, ...settled } = settleAccount(state, files);
  if (settled.wayBack.size > 0) {
    notes.push("The page's way back for this folder is kept.");
  }
  const settings = await attempt(readSettings(files));
  const changes = {
    ...settled,
    settingsFrom: configFiles(files),
    chosen: describeChosen(source, files, notes),
    busy: false,
  };
  if (settings.error) {
    const text = `zkcfg could not run (${settings.error}). The settings cannot be changed.`;
    commit({ ...changes, reports: { ...NO_REPORTS, save: { text, failed: true } } });
    return;
  }
  if (settings.value.settings === null) {
    const failed = outcome(
      {},
      runLog(settings.value.result),
      settingsFailure(settings.value.result),
      true,
    );
    commit({ ...changes, reports: { ...NO_REPORTS, save: failed.report } }, { log: failed.log });
    return;
  }
  commit({ ...changes, settings: settings.value.settings });
}

async function chooseFolder() {
  let folder;
  try {
    folder = await window.showDirectoryPicker({ id: "thalvenor", mode: "readwrite" });
  } catch (error) {
    return; // the player closed the dialog
  }
  await choose({ folder });
}

function chooseFiles(event) {
  return choose({ files: [...event.target.files] });
}

// A switch the player changed: their own change, until it is saved or
// turned back.
function switchSetting(event) {
  const switched = { ...state.switched, [event.target.id]: event.target.checked };
  commit({ switched: ownChanges(switched, state.settings) });
}

function start() {
  const folderPicker = typeof window.showDirectoryPicker === "function";
  // Where WebAssembly cannot be compiled, nothing on the page can run.
  if (!canRunPrograms()) {
    commit({ runnable: false, folderPicker });
    return;
  }
  commit({ folderPicker });
  element("choose-folder").addEventListener("click", chooseFolder);
  element("choose-files").addEventListener("change", chooseFiles);
  for (const setting of MENU_SETTINGS) {
    element(setting.id).addEventListener("change", switchSetting);
  }
  element("reset").addEventListener("click", () => press("reset", resetOutcome));
  element("save").addEventListener("click", () => press("save", saveOutcome));
  // The way back is drawn anew with the page: its clicks are heard here.
  for (const section of SECTIONS) {
    element(`${section}-files`).addEventListener("click", (event) => {
      if (event.target.id === "put-back") {
        press(section, putBackOutcome);
      }
    });
  }
}

start();
