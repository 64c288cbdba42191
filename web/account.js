// The account the page keeps of one chosen folder or set of files, and its
// rules. Nothing here has an effect. An account is:
//  id: which account it is, for the files as they were (update.js);
//  folder, name: the folder's handle and name, or null for chosen files;
//  known: the files as the latest read found them, by name (null before
//    the first read);
//  downloads: the files offered for download, by name, each { bytes,
//    fromDefaults, run, madeFrom }: the bytes that the run gave on the files
//    madeFrom, all as known then;
//  wayBack: for each file that the page wrote into the folder and that
//    still holds what it wrote, { before, written }: what it held before
//    the page first wrote it (null where it was not there: the page created
//    it) and what the page last wrote into it;
//  lastPress: the section whose press the downloads and the way back stand
//    under.

import { sameBytes } from "./names.js";

export function newAccount(id, source) {
  return {
    id,
    folder: source.folder || null,
    name: source.folder ? source.folder.name : null,
    known: null,
    downloads: new Map(),
    wayBack: new Map(),
    lastPress: null,
  };
}

// Which downloads the files now hold (the player put them in place) and
// which files hold anything else than the account says: those changed
// since.
function compareWithAccount(account, files) {
  const inPlace = [];
  const changed = [];
  if (account.known === null) {
    return { inPlace, changed };
  }
  for (const name of new Set([...account.known.keys(), ...files.keys()])) {
    const now = files.get(name);
    if (sameBytes(account.known.get(name), now)) {
      continue;
    }
    if (account.downloads.has(name) && sameBytes(account.downloads.get(name).bytes, now)) {
      inPlace.push(name);
    } else {
      changed.push(name);
    }
  }
  return { inPlace, changed };
}

// What the files just read mean for the account: a download that the
// files now hold is done; any other change withdraws every download, made
// from the files as they were; and each file of the way back stays in it
// only while it holds what the page last wrote into it. notes say so, as
// records that words.js says; a put back under way says itself what it
// puts back.
export function settleAccount(account, files, puttingBack = false) {
  const { inPlace, changed } = compareWithAccount(account, files);
  let downloads = new Map(account.downloads);
  const notes = [];
  for (const name of inPlace) {
    downloads.delete(name);
    notes.push({ say: "download-done", name });
  }
  if (changed.length > 0 && downloads.size > 0) {
    downloads = new Map();
    notes.push({ say: "downloads-withdrawn", changed });
  }
  const wayBack = new Map(
    [...account.wayBack].filter(([name, { written }]) => sameBytes(written, files.get(name))),
  );
  const left = [...account.wayBack.keys()].filter((name) => !wayBack.has(name));
  if (left.length > 0) {
    notes.push({
      say: "way-back-left",
      rewritten: left.filter((name) => files.has(name)),
      gone: left.filter((name) => !files.has(name)),
      rest: puttingBack ? [] : [...wayBack.keys()],
      withdrawn: wayBack.size === 0,
    });
  }
  return { account: { ...account, known: files, downloads, wayBack }, notes };
}

// The way back after a write into the folder: each file written keeps what
// it held before the page's first write (asRead, the files as the press
// read them, gives it then) and now holds what was written (toWrite, by
// name); a file written back to what it held before needs no way back.
export function recordWrites(wayBack, asRead, toWrite, finished) {
  const next = new Map(wayBack);
  for (const name of finished) {
    const earlier = next.get(name);
    const before = earlier ? earlier.before : (asRead.get(name) ?? null);
    if (sameBytes(before, toWrite.get(name))) {
      next.delete(name);
    } else {
      next.set(name, { before, written: toWrite.get(name) });
    }
  }
  return next;
}

// The account after a write that stopped and could not remove the files it
// had created: each is known, empty, and is the page's, which putting back
// removes.
export function recordLeftEmpty(account, leftEmpty) {
  const known = new Map(account.known);
  const wayBack = new Map(account.wayBack);
  for (const name of leftEmpty) {
    const earlier = wayBack.get(name);
    known.set(name, new Uint8Array(0));
    wayBack.set(name, { before: earlier ? earlier.before : null, written: new Uint8Array(0) });
  }
  return { ...account, known, wayBack };
}

// What putting back writes (what each file held before, null to remove
// it), and what each file must still hold for it (what the page last wrote).
export function putBackPlan(wayBack) {
  return {
    toWrite: new Map([...wayBack].map(([name, { before }]) => [name, before])),
    expected: new Map([...wayBack].map(([name, { written }]) => [name, written])),
  };
}

// The way back after putting back: the files put back need none.
export function afterPutBack(wayBack, putBack) {
  return new Map([...wayBack].filter(([name]) => !putBack.includes(name)));
}

// The files as known after a write of toWrite: those it finished hold
// their new bytes, and those removed are gone.
export function knownAfterWrite(known, toWrite, finished) {
  const next = new Map(known);
  for (const name of finished) {
    if (toWrite.get(name) === null) {
      next.delete(name);
    } else {
      next.set(name, toWrite.get(name));
    }
  }
  return next;
}
