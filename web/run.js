// Runs zkreset or zkcfg, both compiled to WebAssembly as the one module
// ZkTools, on copies of the game's files (the module, and ZK_WASM_GZIP, its
// WebAssembly, are scripts of their own on the page, before this one):
// each run in a module started afresh, so that nothing of one run reaches
// the next.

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
export function canRunPrograms() {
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

// Carries out a run (programs.js describes it) in a fresh module, on copies
// of files, with its input as standard input, handed over a line at each
// read as a terminal does; each answer stands in what it printed after its
// prompt, as a terminal shows it. Resolves to its exit status, what it
// printed on each stream and on both in order, and the files as it left
// them.
export async function runProgram(run, files) {
  const inputBytes = new TextEncoder().encode(run.input);
  let inputPosition = 0;
  let lineEnded = false;
  const output = [];
  const errors = [];
  const both = [];
  let exitStatus = null;
  const module = await ZkTools({
    thisProgram: run.program,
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
  const returned = module.callMain(run.args);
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
