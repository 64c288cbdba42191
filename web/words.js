// What the page says: the words of each outcome, built from what happened.
// Nothing here has an effect, and nothing here decides: update.js chooses
// which words an outcome gets.

import {
  CONFIG_FILE_NAME,
  PAGE_FILE_LIMIT,
  RESET_FILE_NAMES,
  count,
  forCount,
  hasFile,
  listNames,
} from "./names.js";

// An error as the player may read it: a browser's own (a DOMException) says
// what it says; any other is named by its kind alone, since its message may
// hold the page's minified names.
export function errorText(error) {
  if (typeof DOMException === "function" && error instanceof DOMException) {
    return error.message ? `${error.name}: ${error.message}` : error.name;
  }
  return (error && error.name) || String(error);
}

// The folder itself gone (a file's own absence names the file), or the
// page's access to it withdrawn: nothing can be said of its files then.
function folderUnreachable(error, fileName) {
  const name = error && error.name;
  if (name === "NotAllowedError" || name === "SecurityError") {
    return `The page may no longer use the folder (${name}): choose it again, and allow the page to see it.`;
  }
  return name === "NotFoundError" && !fileName
    ? "The folder is not there any more (NotFoundError): choose it again where it is now."
    : null;
}

// Why a game file could not be read, in the words of what was chosen;
// pressing, where a press found it.
export function readFailureText(source, error, pressing) {
  const then = pressing ? ", then press once more." : ".";
  if (error.reason === "too large") {
    return (
      `${error.fileName} holds ${count(error.size)} bytes, more than the ` +
      `${count(PAGE_FILE_LIMIT)} that this page takes: use the programs of the download for ` +
      "Windows or Linux."
    );
  }
  const name = error.fileName || "The game folder";
  const cause = error.error || error;
  const why = cause && cause.name ? ` (${cause.name})` : "";
  const unreachable = source.folder && folderUnreachable(cause, error.fileName);
  if (unreachable) {
    return unreachable;
  }
  if (source.folder) {
    return `${name} could not be read from the folder${why}: the game may be holding it open. Close the game${then}`;
  }
  return `${name} could not be read${why}: it may have changed since it was chosen. Choose the files again${then}`;
}

export const DOWNLOADS_WITHDRAWN =
  "The earlier downloads, made from the files as they were, are withdrawn.";

// A run that ended with a report: the program stopped, and its report says
// why; the page keeps nothing of it.
export function stoppedText(program, errors) {
  return `${program} stopped, and nothing was written: ${errors}`;
}

export function settingsFailure(errors) {
  return `${stoppedText("zkcfg", errors)} The settings cannot be changed.`;
}

export function notRunText(error) {
  return `The program could not run (${errorText(error)}). Nothing was written.`;
}

export function runFailedText(error) {
  return `zkcfg could not run (${errorText(error)}). The settings cannot be changed.`;
}

export const REFUSED =
  "Nothing changed: a party is formed in this game. Disperse it in Thalvenor, then press Reset again.";

// Where zkreset stopped: a game file missing, or its own report.
export function resetFailure(source, files, errors) {
  const missing = RESET_FILE_NAMES.filter((name) => !hasFile(files, name));
  if (missing.length > 0) {
    const where = source.folder ? "the folder holds no" : "not chosen:";
    return `zkreset stopped: ${where} ${listNames(missing)}, and a reset needs PARTY.ZKD and KORVALD.ZKD. Nothing was written.`;
  }
  return stoppedText("zkreset", errors);
}

// What each press says once its run is delivered: written into the folder,
// or made as downloads, or no file changed.
export const PRESS_WORDS = {
  reset: {
    none: "Reset done: no file needed changing.",
    written: (names) => `Reset done: ${listNames(names)} written into the game folder.`,
    offered: (names) =>
      `The reset is made as downloads: put ${listNames(names)} below into the game's folder. ` +
      "Until then the game is as it was.",
    then: " Then start Thalvenor and form a new party.",
  },
  save: {
    none: "Nothing saved: no file needed changing.",
    written: (names) => `Settings saved: ${listNames(names)} written into the game folder.`,
    offered: (names) =>
      `The new settings are made as a download: put ${listNames(names)} below into the ` +
      "game's folder. Until then the settings are as they were.",
    then: "",
  },
};

export function alsoOffered(earlier) {
  return earlier.length > 0
    ? ` ${listNames(earlier)}, changed before, ${forCount(earlier, "is", "are")} there too.`
    : "";
}

export function earlierWithdrawn(name) {
  return `The earlier download of ${name} is withdrawn: ${name} holds what this run gives.`;
}

export function fromDefaultsNote(name) {
  return `No ZK.CFG was chosen, so this ${name} is made from the upgrade's defaults.`;
}

// The game wrote a file between the press's read and its write: the page
// wrote nothing over it.
export function changedSinceRead(changed) {
  return (
    `${listNames(changed)} changed in the folder while the page worked (the game may have ` +
    `written or removed ${forCount(changed, "it", "them")}), so nothing was written. Press ` +
    "again to work on the files as they are now."
  );
}

// A folder write that stopped part way, failed or finding a file the game
// changed: why, which files got their new bytes and what the others hold,
// in the words given for each.
export function folderWriteFailure(failed, write, doneWord, asBeforeWord) {
  const unreachable = write.error && folderUnreachable(write.error);
  if (unreachable) {
    const done = write.replaced.length > 0 ? ` ${doneWord} before that: ${listNames(write.replaced)}.` : "";
    return `${failed}. ${unreachable}${done}`;
  }
  const untouched = write.untouched.filter((name) => !write.notThere.includes(name));
  const gone = write.notThere.filter((name) => !write.leftEmpty.includes(name));
  const why = write.error
    ? `${failed} (${errorText(write.error)}).`
    : `${listNames(write.changed)} changed in the folder while the page worked (the game may ` +
      `have written or removed ${forCount(write.changed, "it", "them")}), so the page stopped there.`;
  const parts = [why, `${doneWord}: ${write.replaced.length > 0 ? listNames(write.replaced) : "none"}.`];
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

export function putBackText(wayBack, putBack) {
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

export const NOTHING_PUT_BACK = "Nothing was put back.";

export function settingsChangedNote(settingsError) {
  return settingsError
    ? `ZK.CFG has changed since the page read it, and zkcfg cannot read it now ` +
        `(${settingsError}).`
    : "ZK.CFG has changed since the page read it: the switches you did not touch show it now.";
}

// What the page can say when it fails of itself: it can no longer tell
// what the files hold, and so offers no download made from them.
export function pageFailureText(source, error) {
  const written = source.folder
    ? "Anything it wrote into the folder stays there: look at the files before you press again."
    : "Nothing was written.";
  return `The page stopped on an error of its own (${errorText(error)}). ${written}`;
}

export function describeChosen(source, files, notes) {
  const names = [...files.keys()].sort();
  if (names.length === 0) {
    return ["None of the chosen files is a game file.", ...notes].join(" ");
  }
  const where = source.folder ? `From the folder ${source.folder.name}: ` : "Chosen: ";
  const words = [`${where}${names.join(", ")}.`];
  if (!source.folder && !hasFile(files, CONFIG_FILE_NAME)) {
    words.push("No ZK.CFG was chosen: the switches show the upgrade's defaults.");
  }
  if (source.readOnly) {
    words.push(readOnlyNote(source.folder.name));
  }
  return [...words, ...notes].join(" ");
}

export const WAY_BACK_KEPT_HERE = "The page's way back for this folder is kept.";

// Another choice keeps the way back of the folder left, and gives up the
// downloads not yet put in place.
export function wayBackKeptNote(name) {
  return `The page's way back for the folder ${name} is kept: choose it again to put its files back.`;
}

export function downloadsGivenUpNote(names) {
  return `The downloads of ${listNames(names)}, not yet put in place, are given up.`;
}

// What a drop or a choice chose nothing for.
export function dropRefused(folders, files) {
  const what = files > 0 ? "a folder and files were" : `${folders} folders were`;
  return `Nothing chosen: ${what} dropped. Drop the game's folder alone, or its files.`;
}

export const NO_GAME_FILE_DROPPED =
  "Nothing chosen: none of the dropped files is PARTY.ZKD, KORVALD.ZKD or ZK.CFG.";

export const DROPPED_FOLDER_UNREAD = "Nothing chosen: the dropped folder could not be read.";

export const WRITING_NOT_ALLOWED = "Writing into the folder was not allowed: the page only reads it.";

export function chosenTwice(name) {
  return `Nothing chosen: two files named ${name} were chosen. Choose one game's files.`;
}

function readOnlyNote(name) {
  return `The page may not write into ${name} yet: allow it below to reset or save there.`;
}
