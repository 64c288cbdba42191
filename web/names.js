// The game's file names, comparing files' bytes, and the words that list
// names: what every other module of the page shares. Nothing here has an
// effect.

// The names the programs look for; the programs also find them in another
// case, and so the page takes every chosen file of such a name.
const GAME_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"];
export const RESET_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD"];
export const CONFIG_FILE_NAME = "ZK.CFG";

// The largest game file the page takes. The page holds several copies of
// each file a run changes (as read, in the program's memory, as it left
// it, as written), and compares them byte by byte; a saved game's files
// are a few kilobytes.
export const PAGE_FILE_LIMIT = 16 * 1024 * 1024;

export function isGameFileName(name) {
  return GAME_FILE_NAMES.includes(name.toUpperCase());
}

export function hasFile(files, wanted) {
  return [...files.keys()].some((name) => name.toUpperCase() === wanted);
}

// The files whose name is ZK.CFG in any case: what zkcfg reads.
export function configFiles(files) {
  return new Map([...files].filter(([name]) => name.toUpperCase() === CONFIG_FILE_NAME));
}

// Whether two files hold the same bytes; a file that is not there (undefined
// or null) is the same only as another that is not there. A plain loop: a
// file at the limit is compared in a quarter of a second.
export function sameBytes(left, right) {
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
export function sameFiles(left, right) {
  if (left.size !== right.size) {
    return false;
  }
  return [...left].every(([name, bytes]) => right.has(name) && sameBytes(bytes, right.get(name)));
}

// The files of after that differ from before (a run created or rewrote
// them), by name, with their bytes in after.
export function differingFiles(before, after) {
  const differing = new Map();
  for (const [name, bytes] of after) {
    if (!sameBytes(before.get(name), bytes)) {
      differing.set(name, bytes);
    }
  }
  return differing;
}

// The word that fits a list of names: one name, or several.
export function forCount(names, one, several) {
  return names.length === 1 ? one : several;
}

export function listNames(names) {
  if (names.length <= 1) {
    return names.join("");
  }
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

export const count = (number) => number.toLocaleString("en");
