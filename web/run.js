"use strict";
// Runs zkreset or zkcfg, both compiled to WebAssembly as the one module
// ZkTools, on copies of the game's files: each run in a module started
// afresh, so that nothing of one run reaches the next. And what the page
// knows of the programs' words: zkreset's refusal, zkcfg's menu.

const GAME_FOLDER = "/game";
// The smallest WebAssembly module: its magic number and version.
const EMPTY_WASM_MODULE = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index++) {
    bytes[index] = binary.charCodeAt(index);
  }
  return bytes;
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
    command: [program, ...args].join(" "),
    status: exitStatus === null ? returned : exitStatus,
    output: text(output),
    errors: text(errors),
    printed: text(both),
    files: after,
  };
}

const REFUSAL = "You must disperse the party before resetting the game.";
// zkcfg's menu: each switch of the page by the number and the words of its
// line, in the order of the menu.
const MENU_SETTINGS = [
  { number: 1, id: "midi-music", line: "the MIDI music" },
  { number: 2, id: "autosave", line: "the Autosave" },
  { number: 3, id: "frame-limiter", line: "the Frame Limiter" },
];
const SAVE_AND_QUIT = 4;
const QUIT_WITHOUT_SAVING = 5;

// zkreset with its detail lines, as the page shows every step.
function runZkreset(files) {
  return runProgram("zkreset", ["-d"], "", files);
}

// zkcfg, given the menu answers, one a line.
async function runZkcfg(answers, files) {
  const result = await runProgram(
    "zkcfg",
    [],
    answers.map((answer) => `${answer}\n`).join(""),
    files,
  );
  result.command = `zkcfg, answering ${answers.join(", ")}`;
  return result;
}

// The settings that zkcfg's last menu shows, by switch (DISABLE for one
// that is on), or null where it showed none.
function settingsFromMenu(output) {
  const settings = {};
  for (const setting of MENU_SETTINGS) {
    const line = new RegExp(`^${setting.number} - (EN|DIS)ABLE ${setting.line}$`, "gm");
    const shown = [...output.matchAll(line)];
    if (shown.length === 0) {
      return null;
    }
    settings[setting.id] = shown[shown.length - 1][1] === "DIS";
  }
  return settings;
}

// zkcfg itself reads ZK.CFG: asked to quit without saving, its menu tells
// the settings, or its report why the file cannot be used. Resolves to
// { settings, result }, settings null where it cannot.
async function readSettings(files) {
  const result = await runZkcfg([QUIT_WITHOUT_SAVING], files);
  return { settings: result.status === 0 ? settingsFromMenu(result.output) : null, result };
}

// The menu answers that switch each setting whose wanted value (by switch,
// only those the player changed) differs from the settings now read, then 4.
function saveAnswers(current, wanted) {
  const answers = MENU_SETTINGS.filter(
    (setting) => setting.id in wanted && wanted[setting.id] !== current[setting.id],
  ).map((setting) => setting.number);
  return [...answers, SAVE_AND_QUIT];
}
