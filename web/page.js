"use strict";
// Runs zkreset and zkcfg, compiled to WebAssembly, on copies of the game's
// files, and keeps what a run changed only when the program ended with
// status 0: written back into the chosen folder, or offered as downloads.

// The names the programs look for; the programs themselves also find them
// in another case, and so they get every chosen file of such a name.
const GAME_FILE_NAMES = ["PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"];
const GAME_FOLDER = "/game";
const SETTINGS = [
  { number: 1, element: "midi-music", line: "the MIDI music" },
  { number: 2, element: "autosave", line: "the Autosave" },
  { number: 3, element: "frame-limiter", line: "the Frame Limiter" },
];

const state = {
  files: new Map(), // name as chosen -> Uint8Array
  folder: null, // the chosen folder's handle, when the browser can write it
  settings: null, // the three settings as zkcfg showed them, or null
  downloadUrls: [],
};

function element(id) {
  return document.getElementById(id);
}

function isGameFileName(name) {
  return GAME_FILE_NAMES.includes(name.toUpperCase());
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

// Runs one program in a fresh module, on copies of files, with input as its
// standard input. Resolves to its exit status, what it printed on each
// stream and on both in order, and the files as it left them.
async function runProgram(factory, wasm, args, input, files) {
  const inputBytes = new TextEncoder().encode(input);
  let inputPosition = 0;
  const output = [];
  const errors = [];
  const both = [];
  let exitStatus = null;
  const module = await factory({
    wasmBinary: decodeBase64(wasm),
    stdin: () => (inputPosition < inputBytes.length ? inputBytes[inputPosition++] : null),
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
  return runProgram(ZkReset, ZK_WASM.zkreset, args, "", files);
}

function runZkcfg(input, files) {
  return runProgram(ZkCfg, ZK_WASM.zkcfg, [], input, files);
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
  const log = element("log");
  const span = document.createElement("span");
  if (className) {
    span.className = className;
  }
  span.textContent = text;
  log.append(span);
  log.scrollTop = log.scrollHeight;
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

function clearDownloads() {
  for (const url of state.downloadUrls) {
    URL.revokeObjectURL(url);
  }
  state.downloadUrls = [];
  element("download-links").replaceChildren();
  element("downloads").hidden = true;
}

function offerDownloads(changed) {
  clearDownloads();
  for (const [name, bytes] of changed) {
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
  element("downloads").hidden = changed.size === 0;
}

async function writeIntoFolder(changed) {
  for (const [name, bytes] of changed) {
    const handle = await state.folder.getFileHandle(name, { create: true });
    const writable = await handle.createWritable();
    await writable.write(bytes);
    await writable.close();
  }
}

// Keeps a run's changes: in the folder, or as downloads. Says which files.
// The page's own copies follow only what was kept, so that the next run
// starts from the files as they are.
async function keepChanges(changed) {
  const names = [...changed.keys()].join(", ");
  if (changed.size === 0) {
    logOutcome("No file changed.");
    return;
  }
  if (state.folder) {
    try {
      await writeIntoFolder(changed);
    } catch (error) {
      logOutcome(`Writing into the folder failed (${error.message}): check the files there.`, true);
      return;
    }
    logOutcome(`Written into the game folder: ${names}.`);
  } else {
    offerDownloads(changed);
    logOutcome(`Changed: ${names}. Download them below.`);
  }
  for (const [name, bytes] of changed) {
    state.files.set(name, bytes);
  }
}

function describeChosen() {
  const names = [...state.files.keys()].sort();
  const where = state.folder ? `From the folder ${state.folder.name}: ` : "Chosen: ";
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
  element("settings").disabled = settings === null;
  element("save").disabled = settings === null;
  for (const setting of SETTINGS) {
    element(setting.element).checked = settings !== null && settings[setting.element];
  }
}

// zkcfg itself reads ZK.CFG: asked to quit without saving, its menu tells
// the settings, or its report why the file cannot be used.
async function loadSettings() {
  const result = await runZkcfg("5\n", state.files);
  state.settings = result.status === 0 ? settingsFromMenu(result.output) : null;
  if (state.settings === null) {
    logRun("zkcfg (to read the settings), answering 5", result);
    logOutcome(`zkcfg ended with status ${result.status}: the settings cannot be changed.`, true);
  }
  showSettings(state.settings);
}

async function filesChosen() {
  clearDownloads();
  describeChosen();
  element("reset").disabled = false;
  await loadSettings();
}

async function chooseFolder() {
  let folder;
  try {
    folder = await window.showDirectoryPicker({ id: "thalvenor", mode: "readwrite" });
  } catch (error) {
    return; // the player closed the dialog
  }
  const files = new Map();
  for await (const [name, handle] of folder.entries()) {
    if (handle.kind === "file" && isGameFileName(name)) {
      const file = await handle.getFile();
      files.set(name, new Uint8Array(await file.arrayBuffer()));
    }
  }
  state.folder = folder;
  state.files = files;
  await filesChosen();
}

async function chooseFiles(event) {
  const files = new Map();
  for (const file of event.target.files) {
    if (isGameFileName(file.name)) {
      files.set(file.name, new Uint8Array(await file.arrayBuffer()));
    }
  }
  state.folder = null;
  state.files = files;
  await filesChosen();
}

// Runs a program through run, logs what it printed under command, and
// keeps its changes only after status 0.
async function runAndKeep(program, command, run) {
  const buttons = [element("reset"), element("save")];
  const enabled = buttons.map((button) => !button.disabled);
  buttons.forEach((button) => (button.disabled = true));
  try {
    const before = new Map(state.files);
    const result = await run(before);
    logRun(command, result);
    if (result.status !== 0) {
      logOutcome(`${program} ended with status ${result.status}: nothing was written.`, true);
      return false;
    }
    await keepChanges(changedFiles(before, result.files));
    return true;
  } catch (error) {
    logOutcome(`The program could not run (${error}): nothing was written.`, true);
    return false;
  } finally {
    buttons.forEach((button, index) => (button.disabled = !enabled[index]));
  }
}

async function resetGame() {
  await runAndKeep("zkreset", "zkreset -d", (files) => runZkreset(["-d"], files));
}

// The menu answers that switch what the player changed, then 4.
function settingsAnswers() {
  const answers = SETTINGS.filter(
    (setting) => element(setting.element).checked !== state.settings[setting.element],
  ).map((setting) => setting.number);
  return [...answers, 4];
}

async function saveSettings() {
  const answers = settingsAnswers();
  const input = answers.map((answer) => `${answer}\n`).join("");
  const saved = await runAndKeep("zkcfg", `zkcfg, answering ${answers.join(", ")}`, (files) =>
    runZkcfg(input, files),
  );
  if (saved) {
    await loadSettings();
  }
}

function start() {
  if (typeof window.showDirectoryPicker === "function") {
    element("folder-choice").hidden = false;
    element("choose-folder").addEventListener("click", chooseFolder);
  }
  element("choose-files").addEventListener("change", chooseFiles);
  element("reset").addEventListener("click", resetGame);
  element("save").addEventListener("click", saveSettings);
}

start();
