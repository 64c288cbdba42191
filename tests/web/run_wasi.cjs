// Runs a WebAssembly program built for WASI under node's WASI, as the web
// build's emulator: its arguments as given, the machine's folders under
// "/" (the program starts in the folder node was started in), and its exit
// status as node's. A .cjs file, so that node reads it as a script wherever
// it lies.
// Usage: node --no-warnings run_wasi.cjs PROGRAM.wasm ARGUMENT...
"use strict";
const { WASI } = require("node:wasi");
const { readFileSync } = require("node:fs");

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({
  version: "preview1",
  args: [program, ...args],
  env: { TMPDIR: process.env.TMPDIR || "/tmp", HOME: process.env.HOME || "/" },
  preopens: { "/": "/" },
  returnOnExit: true,
});
const compiled = new WebAssembly.Module(readFileSync(program));
const instance = new WebAssembly.Instance(compiled, wasi.getImportObject());
process.exitCode = wasi.start(instance);
