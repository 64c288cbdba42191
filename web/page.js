"use strict";
// What the page knows and what each press does with it: choosing the game's
// files, Reset, Save settings and putting the files back. Every press reads
// the files as they are at that moment, holds them against the page's
// account of them, runs a program on copies (run.js) and works out its
// outcome; commit alone changes the state, and view.js draws it.

const RESET_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD"];
const SETTINGS = [
  { number: 1, element: "midi-music", line: "the MIDI music" },
  { number: 2, element: "autosave", line: "the Autosave" },
  { number: 3, element: "frame-limiter", line: "the Frame Limiter" },
];
const SAVE_AND_QUIT = 4;
const QUIT_WITHOUT_SAVING = 5;
const REFUSAL = "You must disperse the party before resetting the game.";

const state = {
  runnable: true,
  folderPicker: false,
  // What the player chose: { folder } or { files }, read again at each press.
  source: null,
  // The account of the game's files: as the latest read found them (null
  // where the page cannot tell), and the downloads offered from them, each
  // { bytes, url } by name.
  known: null,
  offers: new Map(),
  // After a write into the folder: the bytes each file written held before
  // (null for a file that was not there) and those written, and what wrote
  // them; null once put back, or once the folder holds anything else.
  undo: null,
  settings: null, // the three settings as zkcfg last showed them, or null
  chosen: "No files chosen yet.",
  reports: { reset: null, save: null }, // what each button's press said
  keptAt: null, // the section whose press the downloads or the way back follow
  busy: false,
};

// The one place that changes the state: merges changes into it, adds the
// log's lines, and draws the page; focus is the button to give it back to.
function commit(changes, { log = [], focus = null } = {}) {
  if (changes.offers) {
    for (const [name, offer] of state.offers) {
      if (changes.offers.get(name) !== offer) {
        URL.revokeObjectURL(offer.url);
      }
    }
  }
  appendToLog(log);
  Object.assign(state, changes);
  draw(state, focus);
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
// and the state it leaves.
function outcome(changes, log, text, failed = false) {
  const words = [text, ...(changes.notes || [])].join(" ");
  const { notes, ...kept } = changes;
  return {
    changes: kept,
    log: [...log, { text: `${words}\n\n`, className: failed ? "outcome failed" : "outcome" }],
    report: { text: words, failed },
  };
}

// What the files just read mean for the account: the downloads that they
// now hold are done, and any other change withdraws every download made
// from the files as they were, and the way back where the folder no longer
// holds what the page wrote. notes say so.
function settleAccount(files) {
  const { inPlace, changed } = compareWithAccount(state.known, state.offers, files);
  let offers = new Map(state.offers);
  const notes = [];
  for (const name of inPlace) {
    offers.delete(name);
    notes.push(`${name} holds its download now: that download is done.`);
  }
  if (changed.length > 0 && offers.size > 0) {
    offers = new Map();
    notes.push(
      `${listNames(changed)} ${changed.length === 1 ? "has" : "have"} changed since: ` +
        "the earlier downloads are withdrawn.",
    );
  }
  let undo = state.undo;
  const rewritten = undo ? changedSinceWritten(undo.written, files) : [];
  if (rewritten.length > 0) {
    undo = null;
    notes.push(
      `${listNames(rewritten)} ${rewritten.length === 1 ? "has" : "have"} changed since ` +
        "the page wrote it: the way back is withdrawn.",
    );
  }
  return { known: files, offers, undo, notes };
}

// A file that could not be read: the page can no longer tell what the
// files hold, so nothing made from them stays offered.
function unreadableOutcome(source, error) {
  const notes = [];
  if (state.offers.size > 0) {
    notes.push("The earlier downloads are withdrawn: they were made from the files as they were.");
  }
  if (state.undo) {
    notes.push("The way back is withdrawn: the page cannot tell what the folder holds.");
  }
  const name = error.fileName || "A chosen file";
  const again = source.folder ? "Choose the folder again" : "Choose the files again";
  return outcome(
    { known: null, offers: new Map(), undo: null, notes },
    [],
    `${name} could not be read: it may have changed since it was chosen. ${again}, ` +
      "then press once more. Nothing was run.",
    true,
  );
}

// A run that ended with a report: the program stopped, and its report says
// why; the page keeps nothing of it.
function stoppedText(program, result) {
  return `${program} stopped, and nothing was written: ${result.errors.trim()}`;
}

// A folder write that failed part way: which files got their new bytes and
// which kept what they held, in the words given for each.
function folderWriteFailure(failed, written, done, kept) {
  const replaced = written.replaced.length > 0 ? listNames(written.replaced) : "none";
  return (
    `${failed} (${written.error.message}). ${done}: ${replaced}. ` +
    `${kept}: ${listNames(written.untouched)}.`
  );
}

function notRunOutcome(account, error) {
  return outcome(account, [], `The program could not run (${error}). Nothing was written.`, true);
}

// Keeps a run's changes: written into the folder, or offered as downloads.
// run: { source, files (as read), result, own (the names the program works
// on), what (the press's words), then (what to do next), undoWhat (the
// press, for the way back) }. account: what settleAccount made of the read,
// its notes said after the press's own words.
function keepRun(run, account, log) {
  const made = runChanges(run.files, run.result.files);
  if (run.source.folder) {
    return keepInFolder(run, made, account, log);
  }
  return keepAsDownloads(run, made, account, log);
}

async function keepInFolder(run, made, account, log) {
  if (made.size === 0) {
    return {
      kept: true,
      ...outcome(account, log, `${run.what}: no file needed changing.${run.then}`),
    };
  }
  const written = await writeIntoFolder(run.source.folder, made);
  const known = new Map(account.known);
  const before = new Map();
  for (const name of written.replaced) {
    known.set(name, made.get(name));
    before.set(name, run.files.get(name) ?? null);
  }
  const undo =
    written.replaced.length > 0
      ? {
          before,
          written: new Map(written.replaced.map((name) => [name, made.get(name)])),
          what: run.undoWhat,
        }
      : account.undo;
  const changes = { ...account, known, undo };
  if (written.error) {
    const text = folderWriteFailure(
      "Writing into the folder failed",
      written,
      "Replaced",
      "As they were",
    );
    return { kept: false, ...outcome(changes, log, text, true) };
  }
  const names = listNames([...made.keys()]);
  return {
    kept: true,
    ...outcome(changes, log, `${run.what}: ${names} written into the game folder.${run.then}`),
  };
}

function keepAsDownloads(run, made, account, log) {
  const offers = new Map(account.offers);
  const notes = [...account.notes];
  // A file of the program's own that the run leaves as it is needs no
  // download, whatever an earlier run made of it.
  for (const [name, bytes] of run.result.files) {
    const own = run.own.includes(name.toUpperCase());
    if (own && !made.has(name) && offers.has(name) && sameBytes(run.files.get(name), bytes)) {
      offers.delete(name);
      notes.push(
        `The earlier download of ${name} is withdrawn: ${name} already holds what this run gives.`,
      );
    }
  }
  for (const [name, bytes] of made) {
    const blob = new Blob([bytes], { type: "application/octet-stream" });
    offers.set(name, { bytes, url: URL.createObjectURL(blob) });
  }
  const changes = { ...account, offers, notes };
  if (made.size === 0) {
    return {
      kept: true,
      ...outcome(changes, log, `${run.what}: no file needed changing.${run.then}`),
    };
  }
  const names = [...made.keys()];
  const earlier = [...offers.keys()].filter((name) => !made.has(name));
  const alsoOffered =
    earlier.length > 0
      ? ` ${listNames(earlier)}, changed before, ${earlier.length === 1 ? "is" : "are"} there too.`
      : "";
  const text =
    `${run.what}: download ${listNames(names)} below and put ${names.length === 1 ? "it" : "them"} ` +
    `into the game's folder.${alsoOffered}${run.then}`;
  return { kept: true, ...outcome(changes, log, text) };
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
  const run = {
    source,
    files,
    result,
    own: RESET_FILE_NAMES,
    what: "Reset done",
    then: " Then start Thalvenor and form a new party.",
    undoWhat: "the reset",
  };
  return keepRun(run, account, log);
}

// The settings that zkcfg's last menu shows (DISABLE for one that is on),
// or null where it showed none.
function settingsFromMenu(output) {
  const settings = {};
  for (const setting of SETTINGS) {
    const line = new RegExp(`^${setting.number} - (EN|DIS)ABLE ${setting.line}$`, "gm");
    const shown = [...output.matchAll(line)];
    if (shown.length === 0) {
      return null;
    }
    settings[setting.element] = shown[shown.length - 1][1] === "DIS";
  }
  return settings;
}

// zkcfg itself reads ZK.CFG: asked to quit without saving, its menu tells
// the settings, or its report why the file cannot be used. Resolves to
// { settings, result }, settings null where it cannot.
async function readSettings(files) {
  const result = await runZkcfg([QUIT_WITHOUT_SAVING], files);
  return { settings: result.status === 0 ? settingsFromMenu(result.output) : null, result };
}

function settingsFailure(result) {
  return `${stoppedText("zkcfg", result)} The settings cannot be changed.`;
}

// The menu answers that switch what differs from the file's settings, as
// now read, to what the switches ask for, then 4.
function settingsAnswers(current) {
  const answers = SETTINGS.filter(
    (setting) => element(setting.element).checked !== current[setting.element],
  ).map((setting) => setting.number);
  return [...answers, SAVE_AND_QUIT];
}

async function saveOutcome(source, files, account) {
  const read = await attempt(readSettings(files));
  if (read.error) {
    return notRunOutcome(account, read.error);
  }
  const current = read.value.settings;
  if (current === null) {
    return outcome(
      { ...account, settings: null },
      runLog(read.value.result),
      settingsFailure(read.value.result),
      true,
    );
  }
  const ran = await attempt(runZkcfg(settingsAnswers(current), files));
  if (ran.error) {
    return notRunOutcome(account, ran.error);
  }
  const result = ran.value;
  const log = runLog(result);
  if (result.status !== 0) {
    return outcome(account, log, stoppedText("zkcfg", result), true);
  }
  const run = {
    source,
    files,
    result,
    own: ["ZK.CFG"],
    what: "Settings saved",
    then: "",
    undoWhat: "the save",
  };
  const kept = await keepRun(run, account, log);
  // The switches show what the file now holds: what zkcfg saved, or where
  // that could not be written, what it held.
  kept.changes.settings = kept.kept ? settingsFromMenu(result.output) : current;
  return kept;
}

async function putBackOutcome(source, files, account) {
  const undo = account.undo;
  if (!undo) {
    return outcome(account, [], "Nothing was put back.", true);
  }
  const written = await writeIntoFolder(source.folder, undo.before);
  const known = new Map(account.known);
  for (const name of written.replaced) {
    if (undo.before.get(name) === null) {
      known.delete(name);
    } else {
      known.set(name, undo.before.get(name));
    }
  }
  const left = (map) => new Map(written.untouched.map((name) => [name, map.get(name)]));
  const rest =
    written.untouched.length > 0
      ? { ...undo, before: left(undo.before), written: left(undo.written) }
      : null;
  const changes = { ...account, known, undo: rest };
  if (written.error) {
    const text = folderWriteFailure(
      "Putting the files back failed",
      written,
      "Put back",
      "As the page wrote them",
    );
    return outcome(changes, [], text, true);
  }
  const names = written.replaced;
  const were = names.length === 1 ? "is as it was" : "are as they were";
  return outcome(changes, [], `Put back: ${listNames(names)} ${were} before ${undo.what}.`);
}

// What the page can say when it fails of itself: it can no longer tell
// what the files hold, and so keeps nothing that it made from them. Only a
// folder is ever written to.
function pageFailureOutcome(source, error) {
  const written = source.folder
    ? "What it wrote into the folder, if anything, stays there: look at the game's files " +
      "before you press again."
    : "Nothing was written.";
  return outcome(
    { known: null, offers: new Map(), undo: null },
    [],
    `The page stopped on an error of its own (${error}). ${written}`,
    true,
  );
}

// A press: with every control disabled, reads the files of what is chosen
// as they are now, settles the account, works out the outcome, and hands it
// to commit, the focus going back to the button of its section.
async function press(section, work) {
  const source = state.source;
  commit({ busy: true, reports: { reset: null, save: null } });
  let done;
  const read = await attempt(readSource(source));
  if (read.error) {
    done = unreadableOutcome(source, read.error);
  } else {
    const files = read.value;
    const worked = await attempt(
      Promise.resolve().then(() => work(source, files, settleAccount(files))),
    );
    done = worked.error ? pageFailureOutcome(source, worked.error) : worked.value;
  }
  const reports = { reset: null, save: null, [section]: done.report };
  commit(
    { ...done.changes, reports, keptAt: section, busy: false },
    { log: done.log, focus: section },
  );
}

function describeChosen(source, files) {
  const names = [...files.keys()].sort();
  const where = source.folder ? `From the folder ${source.folder.name}: ` : "Chosen: ";
  return names.length > 0
    ? where + names.join(", ") + "."
    : "None of the chosen files is a game file.";
}

// Takes what the player chose, a new account, and reads it once to show its
// files and settings; every press reads it again.
async function choose(source) {
  commit({
    source,
    known: null,
    offers: new Map(),
    undo: null,
    settings: null,
    reports: { reset: null, save: null },
    keptAt: null,
    busy: true,
  });
  const read = await attempt(readSource(source));
  if (read.error) {
    commit({ chosen: `${read.error.message}: choose the files again.`, busy: false });
    return;
  }
  const files = read.value;
  const settings = await attempt(readSettings(files));
  const changes = { known: files, chosen: describeChosen(source, files), busy: false };
  if (settings.error) {
    const text = `zkcfg could not run (${settings.error}). The settings cannot be changed.`;
    commit({ ...changes, reports: { reset: null, save: { text, failed: true } } });
    return;
  }
  if (settings.value.settings === null) {
    const failed = outcome(
      {},
      runLog(settings.value.result),
      settingsFailure(settings.value.result),
      true,
    );
    commit({ ...changes, reports: { reset: null, save: failed.report } }, { log: failed.log });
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

async function chooseFiles(event) {
  const files = [...event.target.files];
  // Emptied, so that choosing the same files again is a choice too.
  event.target.value = "";
  await choose({ files });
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
  element("reset").addEventListener("click", () => press("reset", resetOutcome));
  element("save").addEventListener("click", () => press("save", saveOutcome));
  // The way back is drawn anew with the page: its clicks are heard here.
  for (const section of SECTIONS) {
    element(`${section}-kept`).addEventListener("click", (event) => {
      if (event.target.id === "put-back") {
        press(section, putBackOutcome);
      }
    });
  }
}

start();
