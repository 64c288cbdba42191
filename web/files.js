"use strict";
// The game's files: which names are theirs, reading them from what the
// player chose, holding what a read found against the page's account of
// them, and writing into the chosen folder.

// The names the programs look for; the programs themselves also find them
// in another case, and so they get every chosen file of such a name.
const GAME_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"];

function isGameFileName(name) {
  return GAME_FILE_NAMES.includes(name.toUpperCase());
}

function hasFile(files, wanted) {
  return [...files.keys()].some((name) => name.toUpperCase() === wanted);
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
  return left.every((byte, index) => byte === right[index]);
}

function listNames(names) {
  if (names.length <= 1) {
    return names.join("");
  }
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

// A file that could not be read: its name, for the player.
function unreadable(name, error) {
  const failure = new Error(`${name} could not be read (${error.name || error})`);
  failure.fileName = name;
  return failure;
}

async function readFile(name, file) {
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw unreadable(name, error);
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
          throw unreadable(name, error);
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

// Holds the files a press read against the page's account of them: the
// files as the read before found them (known, or null where the page knows
// nothing), and the downloads offered from those. Says which offers the
// files now hold (the player put them in place) and which files hold
// anything else than the account says: those changed since.
function compareWithAccount(known, offers, files) {
  const inPlace = [];
  const changed = [];
  if (known === null) {
    return { inPlace, changed };
  }
  for (const name of new Set([...known.keys(), ...files.keys()])) {
    const now = files.get(name);
    if (sameBytes(known.get(name), now)) {
      continue;
    }
    if (offers.has(name) && sameBytes(offers.get(name).bytes, now)) {
      inPlace.push(name);
    } else {
      changed.push(name);
    }
  }
  return { inPlace, changed };
}

// The files of written that no longer hold what the page wrote into them.
function changedSinceWritten(written, files) {
  return [...written.keys()].filter((name) => !sameBytes(written.get(name), files.get(name)));
}

// Writes every file into its writable first, then closes them one after
// another: a file is replaced only by its close. Where one fails, those not
// yet closed are abandoned and left as they were. A file given as null is
// removed, once every other is closed. Resolves to the names replaced and
// those left as they were, and the error, if any.
async function writeIntoFolder(folder, files) {
  const written = [...files].filter(([, bytes]) => bytes !== null);
  const removed = [...files].filter(([, bytes]) => bytes === null).map(([name]) => name);
  const names = [...written.map(([name]) => name), ...removed];
  const pending = [];
  try {
    for (const [name, bytes] of written) {
      const handle = await folder.getFileHandle(name, { create: true });
      const writable = await handle.createWritable();
      pending.push(writable);
      await writable.write(bytes);
    }
  } catch (error) {
    await Promise.all(pending.map((writable) => writable.abort().catch(() => {})));
    return { replaced: [], untouched: names, error };
  }
  for (let index = 0; index < pending.length; index++) {
    try {
      await pending[index].close();
    } catch (error) {
      // The one that failed too, so that nothing of it is left behind.
      const rest = pending.slice(index);
      await Promise.all(rest.map((writable) => writable.abort().catch(() => {})));
      return { replaced: names.slice(0, index), untouched: names.slice(index), error };
    }
  }
  for (let index = 0; index < removed.length; index++) {
    try {
      await folder.removeEntry(removed[index]);
    } catch (error) {
      const done = written.length + index;
      return { replaced: names.slice(0, done), untouched: names.slice(done), error };
    }
  }
  return { replaced: names, untouched: [], error: null };
}
