"use strict";
// Runs zkreset and zkcfg, compiled to WebAssembly, on copies of the game's
// files read afresh at every press, and keeps what a run changed only when
// the program ended with status 0: written back into the chosen folder, or
// offered as downloads.

// The names the programs look for; the programs themselves also find them
// in another case, and so they get every chosen file of such a name.
const GAME_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"];
const RESET_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD"];
const GAME_FOLDER = "/game";
const SETTINGS = [
  { number: 1, element: "midi-music", line: "the MIDI music" },
  { number: 2, element: "autosave", line: "the Autosave" },
  { number: 3, element: "frame-limiter", line: "the Frame Limiter" },
];
const REFUSAL = "You must disperse the party before resetting the game.";
// The smallest WebAssembly module: its magic number and version.
const EMPTY_WASM_MODULE = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);

const state = {
  // What the player chose: { folder } or { files }, read again at each press.
  source: null,
  busy: false,
  settings: null, // the three settings as zkcfg last showed them, or null
  // Downloads: each file whose bytes differ from the file as chosen, with
  // the bytes of the latest run that changed it.
  changed: new Map(),
  downloadUrls: [],
};

function element(id) {
  return document.getElementById(id);
}

function isGameFileName(name) {
  return GAME_FILE_NAMES.includes(name.toUpperCase());
}

function hasFile(files, wanted) {
  return [...files.keys()].some((name) => name.toUpperCase() === wanted);
}

function listNames(names) {
  if (names.length <= 1) {
    return names.join("");
  }
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index++) {
    bytes[index] = binary.charCodeAt(index);
  }
  return bytes;
}

function sameBytes(left, right) {
  if (left.length !== right.length) {
    return false;
  }
  return left.every((byte, index) => byte === right[index]);
}

// The module comes compressed: a browser that cannot inflate it cannot run
// the programs either.
function canRunPrograms() {
  if (typeof DecompressionStream !== "function") {
    return false;
  }
  try {
    return new WebAssembly.Module(EMPTY_WASM_MODULE) instanceof WebAssembly.Module;
  } catch (error) {
    return false;
  }
}

// The programs' WebAssembly, inflated once, at the first run.
let programBytes = null;
function inflatedPrograms() {
  if (programBytes === null) {
    const compressed = new Blob([decodeBase64(ZK_WASM_GZIP)]).stream();
    const inflated = compressed.pipeThrough(new DecompressionStream("gzip"));
    programBytes = new Response(inflated).arrayBuffer().then((buffer) => new Uint8Array(buffer));
  }
  return programBytes;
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

// Runs one program, by its name, in a fresh module, on copies of files, with
// input as its standard input, handed over a line at each read as a terminal
// does; each answer stands in what it printed after its prompt, as a terminal
// shows it. Resolves to its exit status, what it printed on each stream and
// on both in order, and the files as it left them.
async function runProgram(program, args, input, files) {
  const inputBytes = new TextEncoder().encode(input);
  let inputPosition = 0;
  let lineEnded = false;
  const output = [];
  const errors = [];
  const both = [];
  let exitStatus = null;
  const module = await ZkTools({
    thisProgram: program,
    wasmBinary: await inflatedPrograms(),
    stdin: () => {
      // No byte once a line is handed over ends that read with the line.
      if (lineEnded || inputPosition >= inputBytes.length) {
        lineEnded = false;
        return null;
      }
      const byte = inputBytes[inputPosition++];
      both.push(byte);
      lineEnded = byte === 0x0a;
      return byte;
    },
    stdout: (byte) => {
      output.push(byte);
      both.push(byte);
    },
    stderr: (byte) => {
      errors.push(byte);
      both.push(byte);
    },
    onExit: (status) => {
      exitStatus = status;
    },
  });
  module.FS.mkdir(GAME_FOLDER);
  module.FS.chdir(GAME_FOLDER);
  for (const [name, bytes] of files) {
    module.FS.writeFile(name, bytes);
  }
  const returned = module.callMain(args);
  const after = new Map();
  for (const name of module.FS.readdir(GAME_FOLDER)) {
    if (name !== "." && name !== "..") {
      after.set(name, module.FS.readFile(name));
    }
  }
  const text = (bytes) => new TextDecoder().decode(new Uint8Array(bytes));
  return {
    status: exitStatus === null ? returned : exitStatus,
    output: text(output),
    errors: text(errors),
    printed: text(both),
    files: after,
  };
}

function runZkreset(args, files) {
  return runProgram("zkreset", args, "", files);
}

function runZkcfg(input, files) {
  return runProgram("zkcfg", [], input, files);
}

// The files that a run made or changed, by name.
function changedFiles(before, after) {
  const changed = new Map();
  for (const [name, bytes] of after) {
    if (!before.has(name) || !sameBytes(before.get(name), bytes)) {
      changed.set(name, bytes);
    }
  }
  return changed;
}

function appendToLog(text, className) {
  const span = document.createElement("span");
  if (className) {
    span.className = className;
  }
  span.textContent = text;
  element("log").append(span);
}

function logRun(command, result) {
  appendToLog(`> ${command}\n`, "command");
  appendToLog(result.printed);
  if (result.printed && !result.printed.endsWith("\n")) {
    appendToLog("\n");
  }
}

function logOutcome(text, failed) {
  appendToLog(`${text}\n\n`, failed ? "outcome failed" : "outcome");
}

// Says under a button what its press did, and brings that into view.
function tell(statusId, text, failed) {
  const status = element(statusId);
  status.textContent = text;
  status.classList.toggle("failed", Boolean(failed));
  // The links offered under it come into view with it.
  const downloads = element("downloads");
  if (!downloads.hidden && status.nextElementSibling === downloads) {
    downloads.scrollIntoView({ block: "nearest" });
  }
  status.scrollIntoView({ block: "nearest" });
}

function clearStatus() {
  for (const id of ["reset-status", "save-status"]) {
    element(id).textContent = "";
  }
}

function removeDownloadLinks() {
  for (const url of state.downloadUrls) {
    URL.revokeObjectURL(url);
  }
  state.downloadUrls = [];
  element("download-links").replaceChildren();
}

function clearDownloads() {
  removeDownloadLinks();
  state.changed = new Map();
  element("downloads").hidden = true;
}

// Offers every changed file, under the status of the button pressed.
function offerDownloads(statusId) {
  removeDownloadLinks();
  for (const [name, bytes] of state.changed) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    state.downloadUrls.push(url);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.textContent = `Download ${name}`;
    const item = document.createElement("li");
    item.append(link);
    element("download-links").append(item);
  }
  const one = state.changed.size === 1;
  element("downloads-how").textContent =
    (one ? "Download it and put it" : "Download each file and put it") +
    " into the game's folder in place of the file of the same name.";
  const downloads = element("downloads");
  element(statusId).after(downloads);
  downloads.hidden = state.changed.size === 0;
}

// Writes every changed file into its writable first, then closes them one
// after another: a file is replaced only by its close. Where one fails, the
// others not yet closed are abandoned. Resolves to the names replaced and
// those left as they were, and the error, if any.
async function writeIntoFolder(folder, changed) {
  const pending = [];
  const names = [...changed.keys()];
  try {
    for (const [name, bytes] of changed) {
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
  return { replaced: names, untouched: [], error: null };
}

// Keeps a run's changes: in the folder, or among the downloads. Says in the
// log which files, and returns the sentence for the status line and whether
// writing failed. ownNames are the files the program works on: one of them
// that it left as chosen is no longer a change to offer.
async function keepChanges(source, before, after, ownNames, statusId, what) {
  if (source.folder) {
    return keepInFolder(source.folder, changedFiles(before, after), what);
  }
  return keepAsDownloads(before, after, ownNames, statusId, what);
}

async function keepInFolder(folder, changed, what) {
  const names = [...changed.keys()];
  if (changed.size === 0) {
    logOutcome("No file changed.");
    return { text: `${what}: no file needed changing.`, failed: false };
  }
  const written = await writeIntoFolder(folder, changed);
  if (written.error) {
    const replaced = written.replaced.length > 0 ? listNames(written.replaced) : "none";
    const text =
      `Writing into the folder failed (${written.error.message}). ` +
      `Replaced: ${replaced}. As they were: ${listNames(written.untouched)}.`;
    logOutcome(text, true);
    return { text, failed: true };
  }
  logOutcome(`Written into the game folder: ${names.join(", ")}.`);
  return { text: `${what}: ${listNames(names)} written into the game folder.`, failed: false };
}

function keepAsDownloads(before, after, ownNames, statusId, what) {
  const changed = changedFiles(before, after);
  const names = [...changed.keys()];
  for (const [name, bytes] of after) {
    const own = ownNames.includes(name.toUpperCase());
    if (own && before.has(name) && sameBytes(before.get(name), bytes)) {
      state.changed.delete(name);
    }
  }
  for (const [name, bytes] of changed) {
    state.changed.set(name, bytes);
  }
  offerDownloads(statusId);
  const offered = [...state.changed.keys()];
  const summary = changed.size === 0 ? "No file changed." : `Changed: ${names.join(", ")}.`;
  logOutcome(offered.length === 0 ? summary : `${summary} Download below: ${offered.join(", ")}.`);
  if (changed.size === 0) {
    return { text: `${what}: no file needed changing.`, failed: false };
  }
  const earlier = offered.filter((name) => !changed.has(name));
  const alsoOffered =
    earlier.length > 0
      ? ` ${listNames(earlier)}, changed before, ${earlier.length === 1 ? "is" : "are"} there too.`
      : "";
  return {
    text:
      `${what}: download ${listNames(names)} below and put ${names.length === 1 ? "it" : "them"} ` +
      `into the game's folder.${alsoOffered}`,
    failed: false,
  };
}

function describeChosen(source, files) {
  const names = [...files.keys()].sort();
  const where = source.folder ? `From the folder ${source.folder.name}: ` : "Chosen: ";
  element("chosen").textContent =
    names.length > 0 ? where + names.join(", ") + "." : "None of the chosen files is a game file.";
}

// What zkcfg's menu says of each setting: DISABLE for one that is on.
function settingsFromMenu(output) {
  const settings = {};
  for (const setting of SETTINGS) {
    const line = new RegExp(`^${setting.number} - (EN|DIS)ABLE ${setting.line}$`, "m");
    const match = output.match(line);
    if (!match) {
      return null;
    }
    settings[setting.element] = match[1] === "DIS";
  }
  return settings;
}

function showSettings(settings) {
  for (const setting of SETTINGS) {
    element(setting.element).checked = settings !== null && settings[setting.element];
  }
}

// zkcfg itself reads ZK.CFG: asked to quit without saving, its menu tells
// the settings, or its report why the file cannot be used. Resolves to the
// settings, or null after logging the report.
async function readSettings(files) {
  const result = await runZkcfg("5\n", files);
  const settings = result.status === 0 ? settingsFromMenu(result.output) : null;
  if (settings === null) {
    logRun("zkcfg (to read the settings), answering 5", result);
    logOutcome(`zkcfg ended with status ${result.status}: the settings cannot be changed.`, true);
  }
  return { settings, result };
}

// Every control follows the state: none while a run works.
function updateControls() {
  const busy = state.busy;
  element("choose-folder").disabled = busy;
  element("choose-files").disabled = busy;
  element("reset").disabled = busy || state.source === null;
  element("settings").disabled = busy || state.settings === null;
  element("save").disabled = busy || state.settings === null;
}

// Runs work on the files of what is chosen as they are now, with every
// control disabled meanwhile, and gives the focus back to the button
// pressed. A file that cannot be read is said under the button, and
// nothing runs.
async function runPress(button, statusId, work) {
  const source = state.source;
  state.busy = true;
  updateControls();
  // Only what this press did stands under a button; the log keeps the rest.
  clearStatus();
  try {
    let files;
    try {
      files = await readSource(source);
    } catch (error) {
      const name = error.fileName || "A chosen file";
      logOutcome(`${error.message}: nothing was run.`, true);
      tell(
        statusId,
        `${name} could not be read: it may have changed since it was chosen. ` +
          "Choose the files again, then press once more. Nothing was run.",
        true,
      );
      return;
    }
    await work(source, files);
  } catch (error) {
    logOutcome(`The program could not run (${error}): nothing was written.`, true);
    tell(statusId, `The program could not run (${error}). Nothing was written.`, true);
  } finally {
    state.busy = false;
    updateControls();
    button.focus({ preventScroll: true });
  }
}

// Where zkreset stopped: a game file missing, or its own report.
function resetFailure(source, files, result) {
  const missing = RESET_FILE_NAMES.filter((name) => !hasFile(files, name));
  if (missing.length > 0) {
    const where = source.folder ? "The folder holds no" : "Not chosen:";
    return (
      `${where} ${listNames(missing)}. The reset needs both PARTY.ZKD and KORVALD.ZKD: ` +
      `${source.folder ? "choose the game's folder" : "choose them both"}, then press ` +
      "Reset again. Nothing was written."
    );
  }
  return `zkreset stopped, and nothing was written: ${result.errors.trim()}`;
}

async function resetGame() {
  await runPress(element("reset"), "reset-status", async (source, files) => {
    const result = await runZkreset(["-d"], files);
    logRun("zkreset -d", result);
    if (result.status !== 0) {
      logOutcome(`zkreset ended with status ${result.status}: nothing was written.`, true);
      tell("reset-status", resetFailure(source, files, result), true);
      return;
    }
    if (result.output.includes(REFUSAL)) {
      logOutcome("No file changed.");
      tell(
        "reset-status",
        "Nothing changed: a party is formed in this game. Disperse it in Thalvenor " +
          "first, then press Reset again.",
      );
      return;
    }
    const kept = await keepChanges(
      source,
      files,
      result.files,
      RESET_FILE_NAMES,
      "reset-status",
      "Reset done",
    );
    tell(
      "reset-status",
      kept.failed ? kept.text : `${kept.text} Then start Thalvenor and form a new party.`,
      kept.failed,
    );
  });
}

// The menu answers that switch what differs from the file's settings, then 4.
function settingsAnswers(current) {
  const answers = SETTINGS.filter(
    (setting) => element(setting.element).checked !== current[setting.element],
  ).map((setting) => setting.number);
  return [...answers, 4];
}

async function saveSettings() {
  await runPress(element("save"), "save-status", async (source, files) => {
    // The switches say what the player wants; the file as it is now says
    // which of them zkcfg must switch.
    const current = await readSettings(files);
    if (current.settings === null) {
      tell(
        "save-status",
        `zkcfg cannot use ZK.CFG, and nothing was written: ${current.result.errors.trim()}`,
        true,
      );
      return;
    }
    const answers = settingsAnswers(current.settings);
    const input = answers.map((answer) => `${answer}\n`).join("");
    const result = await runZkcfg(input, files);
    logRun(`zkcfg, answering ${answers.join(", ")}`, result);
    if (result.status !== 0) {
      logOutcome(`zkcfg ended with status ${result.status}: nothing was written.`, true);
      tell("save-status", `zkcfg stopped, and nothing was written: ${result.errors.trim()}`, true);
      return;
    }
    const kept = await keepChanges(
      source,
      files,
      result.files,
      ["ZK.CFG"],
      "save-status",
      "Settings saved",
    );
    tell("save-status", kept.text, kept.failed);
    if (!kept.failed) {
      // The switches show what was saved.
      const saved = await readSettings(result.files);
      state.settings = saved.settings;
      showSettings(state.settings);
    }
  });
}

// Takes what the player chose, reads it once to show its files and
// settings; every press reads it again.
async function choose(source) {
  state.source = source;
  state.settings = null;
  clearDownloads();
  clearStatus();
  state.busy = true;
  updateControls();
  try {
    const files = await readSource(source);
    describeChosen(source, files);
    state.settings = (await readSettings(files)).settings;
  } catch (error) {
    element("chosen").textContent = `${error.message}: choose the files again.`;
  } finally {
    showSettings(state.settings);
    state.busy = false;
    updateControls();
  }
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
  await choose({ files: [...event.target.files] });
}

// Where WebAssembly cannot be compiled, nothing on the page can run.
function refuseToRun() {
  element("no-wasm").hidden = false;
  for (const id of ["choose-folder", "choose-files", "reset", "settings", "save"]) {
    element(id).disabled = true;
  }
}

function start() {
  const folderPicker = typeof window.showDirectoryPicker === "function";
  element("folder-choice").hidden = !folderPicker;
  element("choose-text-folder").hidden = !folderPicker;
  element("choose-text-files").hidden = folderPicker;
  if (!canRunPrograms()) {
    refuseToRun();
    return;
  }
  element("choose-folder").addEventListener("click", chooseFolder);
  element("choose-files").addEventListener("change", chooseFiles);
  element("reset").addEventListener("click", resetGame);
  element("save").addEventListener("click", saveSettings);
}

start();
