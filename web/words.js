// What the page says: every sentence of an outcome, a note or a state, made
// here from the records that update.js and account.js keep of what
// happened, and the texts that its scripts draw beside them (page.html holds
// its fixed ones). Nothing here has an effect, and nothing here decides.

import { PAGE_FILE_LIMIT, count, forCount, listNames } from "./names.js";

// An error as the player may read it: a browser's own (a DOMException) says
// what it says; any other is named by its kind alone, since its message may
// hold the page's minified names.
function errorText(error) {
  if (typeof DOMException === "function" && error instanceof DOMException) {
    return error.message ? `${error.name}: ${error.message}` : error.name;
  }
  return (error && error.name) || String(error);
}

// The folder itself gone, or the page's access to it withdrawn (update.js
// tells which): nothing can be said of its files then.
function folderUnreachable(error) {
  return error.name === "NotFoundError"
    ? "The folder is not there any more (NotFoundError): choose it again where it is now."
    : `The page may no longer use the folder (${error.name}): choose it again, and allow the page to see it.`;
}

// Why a game file could not be read, in the words of what was chosen; a
// press's read, pressing.
function readFailure({ inFolder, error, pressing, unreachable }) {
  return readFailureWhy(inFolder, error, unreachable) + (pressing ? " Nothing was run." : "");
}

function readFailureWhy(inFolder, error, unreachable) {
  const cause = error.error || error;
  if (error.reason === "too large") {
    return `${error.fileName} holds ${count(error.size)} bytes, more than the ${count(PAGE_FILE_LIMIT)} that this page takes: use the programs of the download for Windows or Linux.`;
  }
  if (unreachable) {
    return folderUnreachable(cause);
  }
  const why = cause.name ? ` (${cause.name})` : "";
  return `${error.fileName || "The game folder"} could not be read${inFolder ? ` from the folder${why}: the game may be holding it open. Close the game.` : `${why}: it may have changed since it was chosen. Choose the files again.`}`;
}

const stopped = (program, errors) => `${program} stopped, and nothing was written: ${errors}`;

// What each press says once its run is delivered: written into the folder,
// or made as downloads, or no file changed.
const PRESSES = {
  reset: {
    none: "Reset done: no file needed changing.",
    written: "Reset done",
    offered: "The reset is made as downloads",
    until: "the game is as it was",
    then: " Then start Thalvenor and form a new party.",
  },
  save: {
    none: "Nothing saved: no file needed changing.",
    written: "Settings saved",
    offered: "The new settings are a download",
    until: "the settings are as they were",
    then: "",
  },
};

const changedMeanwhile = (names) => `${listNames(names)} changed in the folder while the page worked`;

// A folder write that stopped part way, failed or finding a file the game
// changed: why, which files got their new bytes and what the others hold.
function writeFailure({ putBack, tally, unreachable }) {
  const [failed, done, asBefore] = putBack
    ? ["Putting the files back failed", "Put back", "As the page wrote them"]
    : ["Writing into the folder failed", "Written", "As they were"];
  if (unreachable) {
    const before = tally.finished.length > 0 ? ` ${done} before that: ${listNames(tally.finished)}.` : "";
    return `${failed}. ${folderUnreachable(tally.error)}${before}`;
  }
  const untouched = tally.untouched.filter((name) => !tally.notThereBefore.includes(name));
  const gone = tally.notThereBefore.filter((name) => !tally.leftEmpty.includes(name));
  const parts = [
    tally.error ? `${failed} (${errorText(tally.error)}).` : `${changedMeanwhile(tally.changed)}, so the page stopped there.`,
    `${done}: ${tally.finished.length > 0 ? listNames(tally.finished) : "none"}.`,
  ];
  if (untouched.length > 0) {
    parts.push(`${asBefore}: ${listNames(untouched)}.`);
  }
  if (gone.length > 0) {
    parts.push(`Still not there: ${listNames(gone)}.`);
  }
  if (tally.leftEmpty.length > 0) {
    parts.push(
      `Left empty, since the page could not remove ${forCount(tally.leftEmpty, "it", "them")}: ${listNames(tally.leftEmpty)}.`,
    );
  }
  return parts.join(" ");
}

function putBack({ restored, removed }) {
  const parts = [];
  if (restored.length > 0) {
    parts.push(
      `${listNames(restored)} ${forCount(restored, "is as it was", "are as they were")} before the page first wrote ${forCount(restored, "it", "them")}`,
    );
  }
  if (removed.length > 0) {
    parts.push(`${listNames(removed)}, which the page made, ${forCount(removed, "is", "are")} removed`);
  }
  return `Put back: ${parts.join("; ")}.`;
}

function chosen({ folder, names, noConfig, readOnly }) {
  if (names.length === 0) {
    return "None of the chosen files is a game file.";
  }
  const sentences = [`${folder !== null ? `From the folder ${folder}` : "Chosen"}: ${names.join(", ")}.`];
  if (noConfig) {
    sentences.push("No ZK.CFG was chosen: the switches show the upgrade's defaults.");
  }
  if (readOnly) {
    sentences.push(`The page may not write into ${folder} yet: allow it below to reset or save there.`);
  }
  return sentences.join(" ");
}

// How files of the way back left it: changed, or gone, since the page wrote
// them; and what can still be put back.
function wayBackLeft({ rewritten, gone, rest, withdrawn }) {
  const since = (names, one, several) =>
    `${listNames(names)} ${forCount(names, one, several)} since the page wrote ${forCount(names, "it", "them")}`;
  const why = [
    ...(rewritten.length > 0 ? [since(rewritten, "has changed", "have changed")] : []),
    ...(gone.length > 0 ? [since(gone, "is gone", "are gone")] : []),
  ].join(", and ");
  if (withdrawn) {
    return `${why}: the way back is withdrawn.`;
  }
  return `${why}: ${rewritten.length + gone.length === 1 ? "it leaves" : "they leave"} the way back` +
    (rest.length > 0 ? `, and ${listNames(rest)} can still be put back.` : ".");
}

// Each record's sentence, by what it says.
const SENTENCES = {
  refused: () => "Nothing changed: a party is formed in this game. Disperse it in Thalvenor, then press Reset again.",
  stopped: ({ program, errors }) => stopped(program, errors),
  "settings-failure": ({ errors }) => `${stopped("zkcfg", errors)} The settings cannot be changed.`,
  "not-run": ({ error }) => `The program could not run (${errorText(error)}). Nothing was written.`,
  "run-failed": ({ error }) => `zkcfg could not run (${errorText(error)}). The settings cannot be changed.`,
  "reset-missing": ({ missing, inFolder }) =>
    `zkreset stopped: ${inFolder ? "the folder holds no" : "not chosen:"} ${listNames(missing)}. Nothing was written.`,
  none: ({ press }) => PRESSES[press].none + PRESSES[press].then,
  written: ({ press, names }) =>
    `${PRESSES[press].written}: ${listNames(names)} written into the game folder.${PRESSES[press].then}`,
  offered: ({ press, names, earlier }) =>
    `${PRESSES[press].offered}: put ${listNames(names)} below into the game's folder. Until then ` +
    `${PRESSES[press].until}.` +
    (earlier.length > 0 ? ` ${listNames(earlier)}, changed before, ${forCount(earlier, "is", "are")} there too.` : "") +
    PRESSES[press].then,
  "changed-since-read": ({ changed }) => `${changedMeanwhile(changed)}, so nothing was written: press again.`,
  "write-failed": writeFailure,
  "put-back": putBack,
  "nothing-put-back": () => "Nothing was put back.",
  "read-failed": readFailure,
  "page-failed": ({ inFolder, error }) =>
    `The page stopped on an error of its own (${errorText(error)}). ` +
    (inFolder ? "What it wrote into the folder stays: look at the files before you press again." : "Nothing was written."),
  chosen,
  "drop-refused": ({ fileCount, folderCount }) =>
    `Nothing chosen: ${fileCount > 0 ? "a folder and files were" : `${folderCount} folders were`} dropped. Drop one folder, or files.`,
  "no-game-file-dropped": () => "Nothing chosen: none of the dropped files is a game file.",
  "dropped-folder-unread": () => "Nothing chosen: the dropped folder could not be read.",
  "writing-not-allowed": () => "Writing into the folder was not allowed: the page reads it only.",
  "chosen-twice": ({ name }) => `Nothing chosen: two files named ${name} were chosen. Choose one game's files.`,
  "way-back-kept": ({ folder }) => `The way back for the folder ${folder} is kept: choose it again to put its files back.`,
  "way-back-kept-here": () => "The way back for this folder is kept.",
  "downloads-given-up": ({ names }) => `The downloads of ${listNames(names)}, not yet put in place, are given up.`,
  "download-done": ({ name }) => `${name} holds its download now: that download is done.`,
  "downloads-withdrawn": ({ changed }) =>
    changed
      ? `${listNames(changed)} ${forCount(changed, "has", "have")} changed since: the earlier downloads are withdrawn.`
      : "The earlier downloads, made from the files as they were, are withdrawn.",
  "way-back-left": wayBackLeft,
  "settings-changed": ({ errors }) =>
    `ZK.CFG has changed since the page read it${errors ? `, and zkcfg cannot read it now (${errors}).` : ": the switches you did not touch show it now."}`,
  "earlier-withdrawn": ({ name }) => `The earlier download of ${name} is withdrawn: ${name} holds what this run gives.`,
  "from-defaults": ({ name }) => `No ZK.CFG was chosen, so this ${name} is made from the upgrade's defaults.`,
};

// Every kind of record that has a sentence (for the words' own test).
export function sayable() {
  return Object.keys(SENTENCES);
}

export function sentence(record) {
  return SENTENCES[record.say](record);
}

// A press's report, or a choice: its outcome, then its notes.
export function reportText({ outcome, notes }) {
  return [outcome, ...notes].map(sentence).join(" ");
}

// The texts that the page's scripts draw beside the outcomes.
export const CHANGED_FILES = "Changed files";
export const ORIGINALS = "The files as they were";
export const ORIGINALS_TEXT = "Download them to keep them after the page closes.";
export const RENAMED = "A browser may save PARTY (1).ZKD: give each download the game's own name.";
export const DEFAULTS_NOTE =
  "Made from the upgrade's defaults: over the game's own ZK.CFG it would change the graphics " +
  "setting too. Choose that file with the others, and save again.";
export const PUT_BACK_BUTTON = "Put the files back as they were";

export const downloadLink = (name) => `Download ${name}`;
export const originalLink = (name, folder) => `${name} as it was in the folder ${folder}`;

// What the way back of the folder holds: the files the page wrote (created,
// those it created itself).
export function wayBackText(names, created) {
  return (
    `The page wrote ${listNames(names)} into the game folder. It can put ` +
    `${forCount(names, "that file", "those files")} back as ${forCount(names, "it was", "they were")} ` +
    `before it first wrote ${forCount(names, "it", "them")}` +
    (created.length > 0 ? `, removing ${listNames(created)}, which it made` : "") +
    ", while the page is open and the game leaves them alone."
  );
}
