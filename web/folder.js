// Reading the game's files from what the player chose, and writing them
// into the chosen folder: the page's only contact with the player's files.

import { PAGE_FILE_LIMIT, isGameFileName, sameBytes } from "./names.js";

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

async function readHandle(name, handle) {
  let file;
  try {
    file = await handle.getFile();
  } catch (error) {
    throw readFailure(name, "unreadable", { error });
  }
  return readFile(name, file);
}

// The game files of what was chosen ({ folder } or { chosenFiles }, the
// browser's File objects), as they are now, by name.
export async function readSource(source) {
  const files = new Map();
  if (source.folder) {
    for await (const [name, handle] of source.folder.entries()) {
      if (handle.kind === "file" && isGameFileName(name)) {
        files.set(name, await readHandle(name, handle));
      }
    }
  } else {
    for (const file of source.chosenFiles) {
      if (isGameFileName(file.name)) {
        files.set(file.name, await readFile(file.name, file));
      }
    }
  }
  return files;
}

// The files of a folder dropped where the browser gives it as an entry
// (FileSystemDirectoryEntry): read only, as chosen files are.
export async function readDroppedFolder(entry) {
  const reader = entry.createReader();
  const chosenFiles = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) {
      return chosenFiles;
    }
    for (const found of batch.filter((one) => one.isFile && isGameFileName(one.name))) {
      chosenFiles.push(await new Promise((resolve, reject) => found.file(resolve, reject)));
    }
  }
}

// Which of the folders is the same as folder, by its index, or -1.
export async function findSameFolder(folder, folders) {
  for (let index = 0; index < folders.length; index++) {
    if (await folders[index].isSameEntry(folder).catch(() => false)) {
      return index;
    }
  }
  return -1;
}

// The file's handle in the folder, or null where it is not there.
async function handleInFolder(folder, name) {
  try {
    return await folder.getFileHandle(name);
  } catch (error) {
    if (error.name === "NotFoundError") {
      return null;
    }
    throw error;
  }
}

// The file's bytes in the folder now, or null where it is not there.
async function bytesInFolder(folder, name) {
  const handle = await handleInFolder(folder, name);
  return handle === null ? null : readHandle(name, handle);
}

// Removes the files created by a write that then stopped, so that the folder
// holds no file that was not there before; one that holds anything now is
// the game's, and stays. Resolves to those it could not remove (left) and
// those the game wrote meanwhile (theirs).
async function removeCreated(folder, names) {
  const left = [];
  const theirs = [];
  for (const name of names) {
    try {
      const now = await bytesInFolder(folder, name);
      if (now !== null && now.length > 0) {
        theirs.push(name);
      } else if (now !== null) {
        await folder.removeEntry(name);
      }
    } catch (error) {
      if (error.name !== "NotFoundError") {
        left.push(name);
      }
    }
  }
  return { left, theirs };
}

// Writes toWrite (bytes by name; null to remove a file) into the folder,
// only where each file still holds what expected says (null: not there).
// Every file is written into its writable first; then each is read again,
// and where one holds anything else (the game wrote it since) no file takes
// its new bytes; then they are closed one after another, a file taking its
// new bytes at its close, and the removals carried out, each file read
// again just before. Where a step fails or finds a file changed, those not
// yet closed are abandoned and left as they were, and a file that this
// write created and did not close is removed again. Resolves to its tally:
// the names it finished (given their bytes or removed) and those left as
// they were (untouched), which of those were not there before
// (notThereBefore), which of them the page could not remove again
// (leftEmpty), the files found changed (changed), and the error, if any.
export async function writeIntoFolder(folder, toWrite, expected) {
  const writing = [...toWrite].filter(([, bytes]) => bytes !== null);
  const removing = [...toWrite].filter(([, bytes]) => bytes === null).map(([name]) => name);
  const names = [...writing.map(([name]) => name), ...removing];
  const created = [];
  const pending = [];
  // Where a write stops at index, what became of every file. A file it
  // created that the game wrote meanwhile is the game's now: changed, and
  // there.
  const stopped = async (index, error, changed = []) => {
    await Promise.all(pending.slice(index).map((writable) => writable.abort().catch(() => {})));
    const untouched = names.slice(index);
    const createdHere = created.filter((name) => untouched.includes(name));
    const { left, theirs } = await removeCreated(folder, createdHere);
    const notThereBefore = createdHere.filter((name) => !theirs.includes(name));
    const foundChanged = [...changed, ...theirs.filter((name) => !changed.includes(name))];
    return {
      finished: names.slice(0, index),
      untouched,
      notThereBefore,
      leftEmpty: left,
      changed: foundChanged,
      error,
    };
  };
  // Whether the file holds anything else than expected; one that this
  // write created is there, empty, until its close.
  const changedSince = async (name) => {
    const now = await bytesInFolder(folder, name);
    const held = created.includes(name) && now !== null && now.length === 0 ? null : now;
    return !sameBytes(held, expected.get(name) ?? null);
  };
  try {
    for (const [name, bytes] of writing) {
      const isNew = (await handleInFolder(folder, name)) === null;
      const handle = await folder.getFileHandle(name, { create: true });
      if (isNew) {
        created.push(name);
      }
      const writable = await handle.createWritable();
      pending.push(writable);
      await writable.write(bytes);
    }
    const changed = [];
    for (const name of names) {
      if (await changedSince(name)) {
        changed.push(name);
      }
    }
    if (changed.length > 0) {
      return stopped(0, null, changed);
    }
  } catch (error) {
    return stopped(0, error);
  }
  for (let index = 0; index < names.length; index++) {
    const name = names[index];
    try {
      if (await changedSince(name)) {
        return stopped(index, null, [name]);
      }
      if (index < pending.length) {
        await pending[index].close();
      } else {
        await folder.removeEntry(name);
      }
    } catch (error) {
      return stopped(index, error);
    }
  }
  return { finished: names, untouched: [], notThereBefore: [], leftEmpty: [], changed: [], error: null };
}
