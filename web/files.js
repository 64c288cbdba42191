"use strict";
// The game's files: which names are theirs, reading them from what the
// player chose, and writing into the chosen folder or into a download.

// The names the programs look for; the programs themselves also find them
// in another case, and so they get every chosen file of such a name.
const GAME_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"];
const CONFIG_FILE_NAME = "ZK.CFG";

// The largest game file the page takes. The page holds several copies of
// each file a run changes (as read, in the program's memory, as it left
// it, as written), and compares them byte by byte; a saved game's files
// are a few kilobytes.
const PAGE_FILE_LIMIT = 16 * 1024 * 1024;

function isGameFileName(name) {
  return GAME_FILE_NAMES.includes(name.toUpperCase());
}

function hasFile(files, wanted) {
  return [...files.keys()].some((name) => name.toUpperCase() === wanted);
}

// The files whose name is ZK.CFG in any case: what zkcfg reads.
function configFiles(files) {
  return new Map([...files].filter(([name]) => name.toUpperCase() === CONFIG_FILE_NAME));
}

// Whether two files hold the same bytes; a file that is not there (undefined
// or null) is the same only as another that is not there.
function sameBytes(left, right) {
  if (left == null || right == null) {
    return left == null && right == null;
  }
  if (left.length !== right.length) {
    return false;
  }
  for (let index = 0; index < left.length; index++) {
    if (left[index] !== right[index]) {
      return false;
    }
  }
  return true;
}

// Whether two sets of files, by name, hold the same names and bytes.
function sameFiles(left, right) {
  if (left.size !== right.size) {
    return false;
  }
  return [...left].every(([name, bytes]) => right.has(name) && sameBytes(bytes, right.get(name)));
}

// The word that fits a list of names: one name, or several.
function forCount(names, one, several) {
  return names.length === 1 ? one : several;
}

function listNames(names) {
  if (names.length <= 1) {
    return names.join("");
  }
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

// A game file that could not be read: its name and why, for the player.
// reason is "unreadable" (the browser refused, error says how) or "too
// large" (size says how large).
function readFailure(name, reason, details) {
  const failure = new Error(`${name} could not be read`);
  return Object.assign(failure, { fileName: name, reason, ...details });
}

async function readFile(name, file) {
  if (file.size > PAGE_FILE_LIMIT) {
    throw readFailure(name, "too large", { size: file.size });
  }
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw readFailure(name, "unreadable", { error });
  }
}

// The game files of what was chosen, as they are now, by name.
async function readSource(source) {
  const files = new Map();
  if (source.folder) {
    for await (const [name, handle] of source.folder.entries()) {
      if (handle.kind === "file" && isGameFileName(name)) {
        let file;
        try {
          file = await handle.getFile();
        } catch (error) {
          throw readFailure(name, "unreadable", { error });
        }
        files.set(name, await readFile(name, file));
      }
    }
  } else {
    for (const file of source.files) {
      if (isGameFileName(file.name)) {
        files.set(file.name, await readFile(file.name, file));
      }
    }
  }
  return files;
}

// The files that a run made or changed, by name, with their new bytes.
function runChanges(before, after) {
  const made = new Map();
  for (const [name, bytes] of after) {
    if (!sameBytes(before.get(name), bytes)) {
      made.set(name, bytes);
    }
  }
  return made;
}

// A link's address for a download of the bytes; the page revokes it once
// nothing offers it.
function downloadUrl(bytes) {
  return URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
}

async function isInFolder(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch (error) {
    if (error.name === "NotFoundError") {
      return false;
    }
    throw error;
  }
}

// Removes the files made by a write that then failed, so that the folder
// holds no file that was not there before. Resolves to those it could not
// remove.
async function removeMade(folder, names) {
  const left = [];
  for (const name of names) {
    await folder.removeEntry(name).catch((error) => {
      if (error.name !== "NotFoundError") {
        left.push(name);
      }
    });
  }
  return left;
}

// Writes every file into its writable first, then closes them one after
// another: a file is replaced only by its close. Where one fails, those not
// yet closed are abandoned and left as they were, and a file that this
// write made and did not close is removed again. A file given as null is
// removed, once every other is closed. Resolves to the names written
// (replaced, made or removed) and those left as they were, which of those
// were not there before (notThere), which of them the page could not remove
// again (leftEmpty), and the error, if any.
async function writeIntoFolder(folder, files) {
  const written = [...files].filter(([, bytes]) => bytes !== null);
  const removed = [...files].filter(([, bytes]) => bytes === null).map(([name]) => name);
  const names = [...written.map(([name]) => name), ...removed];
  const made = [];
  const pending = [];
  // Where a write stops at index, what became of every file.
  const stopped = async (index, error) => {
    await Promise.all(pending.slice(index).map((writable) => writable.abort().catch(() => {})));
    const untouched = names.slice(index);
    const notThere = made.filter((name) => untouched.includes(name));
    const leftEmpty = await removeMade(folder, notThere);
    return { replaced: names.slice(0, index), untouched, notThere, leftEmpty, error };
  };
  try {
    for (const [name, bytes] of written) {
      const isNew = !(await isInFolder(folder, name));
      const handle = await folder.getFileHandle(name, { create: true });
      if (isNew) {
        made.push(name);
      }
      const writable = await handle.createWritable();
      pending.push(writable);
      await writable.write(bytes);
    }
  } catch (error) {
    return stopped(0, error);
  }
  for (let index = 0; index < pending.length; index++) {
    try {
      await pending[index].close();
    } catch (error) {
      return stopped(index, error);
    }
  }
  for (let index = 0; index < removed.length; index++) {
    try {
      await folder.removeEntry(removed[index]);
    } catch (error) {
      return stopped(written.length + index, error);
    }
  }
  return { replaced: names, untouched: [], notThere: [], leftEmpty: [], error: null };
}
