"use strict";
// The page's account of the game's files, and its rules. The account is:
//  known: the files as the latest read found them, by name (null before
//    the first read);
//  downloads: the files offered for download, each { bytes, url,
//    fromDefaults } by name, made from the files as known;
//  wayBack: for each file that the page wrote into the chosen folder,
//    { original, written, url }: what it held before the page first wrote
//    it (null where it was not there), what the page last wrote into it,
//    and the address of a download of the original.
// Each read is held against it: settleAccount says what the read means.

// Which downloads the files now hold (the player put them in place) and
// which files hold anything else than the account says: those changed
// since.
function compareWithAccount(known, downloads, files) {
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
    if (downloads.has(name) && sameBytes(downloads.get(name).bytes, now)) {
      inPlace.push(name);
    } else {
      changed.push(name);
    }
  }
  return { inPlace, changed };
}

// What the files just read mean for the account: a download that the
// files now hold is done; any other change withdraws every download, made
// from the files as they were; and the way back stays only while every
// file it covers holds what the page last wrote into it. notes say so.
function settleAccount(account, files) {
  const { inPlace, changed } = compareWithAccount(account.known, account.downloads, files);
  let downloads = new Map(account.downloads);
  const notes = [];
  for (const name of inPlace) {
    downloads.delete(name);
    notes.push(`${name} holds its download now: that download is done.`);
  }
  if (changed.length > 0 && downloads.size > 0) {
    downloads = new Map();
    notes.push(
      `${listNames(changed)} ${forCount(changed, "has", "have")} changed since: ` +
        "the earlier downloads are withdrawn.",
    );
  }
  let wayBack = account.wayBack;
  const rewritten = [...wayBack].filter(
    ([name, entry]) => !sameBytes(entry.written, files.get(name)),
  );
  if (rewritten.length > 0) {
    const names = rewritten.map(([name]) => name);
    wayBack = new Map();
    notes.push(
      `${listNames(names)} ${forCount(names, "has", "have")} changed since the page wrote ` +
        `${forCount(names, "it", "them")}: the way back is withdrawn.`,
    );
  }
  return { known: files, downloads, wayBack, notes };
}

// The way back after a write into the folder: each file written keeps the
// original of its first write (before, the files as the press read them,
// gives it then) and now holds what was written; a file written back to its
// original needs no way back.
function recordWrites(wayBack, before, made, replaced) {
  const next = new Map(wayBack);
  for (const name of replaced) {
    const earlier = next.get(name);
    const original = earlier ? earlier.original : (before.get(name) ?? null);
    if (sameBytes(original, made.get(name))) {
      next.delete(name);
    } else {
      const url = earlier ? earlier.url : original && downloadUrl(original);
      next.set(name, { original, written: made.get(name), url });
    }
  }
  return next;
}

// What putting back writes: each file's original, null to remove it.
function originals(wayBack) {
  return new Map([...wayBack].map(([name, entry]) => [name, entry.original]));
}

// The way back after putting back: the files put back need none.
function afterPutBack(wayBack, putBack) {
  return new Map([...wayBack].filter(([name]) => !putBack.includes(name)));
}

// The files as known after a write: those written hold the new bytes, and
// those removed are gone.
function knownAfterWrite(known, files, replaced) {
  const next = new Map(known);
  for (const name of replaced) {
    if (files.get(name) === null) {
      next.delete(name);
    } else {
      next.set(name, files.get(name));
    }
  }
  return next;
}

// Every address of a download that the account offers.
function offeredUrls(account) {
  const urls = [...account.downloads.values(), ...account.wayBack.values()].map(
    (offer) => offer.url,
  );
  return new Set(urls.filter(Boolean));
}
