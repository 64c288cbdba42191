// Runs zkreset or zkcfg, both compiled for WASI as one WebAssembly module
// (ZK_WASM_GZIP, gzip in base64, a script of its own on the page before
// this one), on copies of the game's files: each run in an instance of its
// own, so that nothing of one run reaches the next.

import { runWasi } from "./wasi.js";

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

// The programs' module, inflated and compiled once, at the first run.
let programs = null;
function compiledPrograms() {
  if (programs === null) {
    const compressed = new Blob([decodeBase64(ZK_WASM_GZIP)]).stream();
    const inflated = compressed.pipeThrough(new DecompressionStream("gzip"));
    programs = new Response(inflated).arrayBuffer().then((buffer) => WebAssembly.compile(buffer));
  }
  return programs;
}

// Carries out a run (programs.js describes it) in a fresh instance of the
// module, on copies of files, with its input as standard input (wasi.js
// serves it). Resolves to its exit status, what it printed on each stream
// and on both in order, and the files as it left them.
// A run ends in a task of its own, before the page looks at its files: at
// the page's limit each is a few tens of milliseconds, together too long
// for a page that must answer a key.
export async function runProgram(run, files) {
  const result = await runWasi(await compiledPrograms(), run.program, run.args, run.input, files);
  await new Promise((resolve) => setTimeout(resolve, 0));
  return result;
}
