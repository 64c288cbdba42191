// The page's WASI shim (web/wasi.js) runs the page's module as the native
// programs run: the same exit status, the same bytes on each stream and
// the same files, on the sample game and on the cases the page's tests
// use. No browser: node runs the shim as the page does.
// Usage: node wasi_shim.mjs ZKTOOLS.wasm NATIVE_BUILD_DIR
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { runWasi } from "../../web/wasi.js";

const [modulePath, nativeBuild] = process.argv.slice(2).map((path) => resolve(path));
const native = {
  zkreset: join(nativeBuild, "reset", "zkreset"),
  zkcfg: join(nativeBuild, "config", "zkcfg"),
  sample: join(nativeBuild, "sample", "make_sample_game"),
};
if (!Object.values(native).every((path) => existsSync(path))) {
  console.log(`SKIPPED: the native build in ${nativeBuild} is not built`);
  process.exit(process.env.CI === "true" ? 1 : 77);
}
const scratch = mkdtempSync(join(tmpdir(), "zk-wasi-shim-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

function readFolder(folder) {
  return new Map(readdirSync(folder).sort().map((name) => [name, new Uint8Array(readFileSync(join(folder, name)))]));
}

function runNatively(program, args, input, files, index) {
  const folder = join(scratch, `native-${index}`);
  rmSync(folder, { recursive: true, force: true });
  spawnSync("mkdir", [folder]);
  for (const [name, bytes] of files) {
    writeFileSync(join(folder, name), bytes);
  }
  const done = spawnSync(native[program], args, { cwd: folder, input, maxBuffer: 1 << 26 });
  return { status: done.status, output: done.stdout.toString(), errors: done.stderr.toString(), files: readFolder(folder) };
}

function sameBytes(left, right) {
  return left.length === right.length && left.every((byte, index) => byte === right[index]);
}

const sampleFolder = join(scratch, "sample");
spawnSync("mkdir", [sampleFolder]);
spawnSync(native.sample, [sampleFolder]);
const sample = readFolder(sampleFolder);
const without = (name) => new Map([...sample].filter(([file]) => file !== name));
const withFile = (name, bytes) => new Map([...sample, [name, bytes]]);
const party = sample.get("PARTY.ZKD");
const formed = party.slice();
formed[7] = 4;

const cases = [
  ["the sample game reset", "zkreset", ["-d"], "", sample],
  ["a party formed", "zkreset", ["-d"], "", withFile("PARTY.ZKD", formed)],
  ["lower-case names", "zkreset", ["-d"], "", new Map([...without("ZK.CFG")].map(([name, bytes]) => [name.toLowerCase(), bytes]))],
  ["two names for the party file", "zkreset", ["-d"], "", new Map([["Party.zkd", party], ["party.zkd", party], ["KORVALD.ZKD", sample.get("KORVALD.ZKD")]])],
  ["no map", "zkreset", ["-d"], "", new Map([["PARTY.ZKD", party]])],
  ["a map too short", "zkreset", ["-d"], "", withFile("KORVALD.ZKD", new Uint8Array(100))],
  ["a party file at the page's limit", "zkreset", ["-d"], "", withFile("PARTY.ZKD", new Uint8Array(16 * 1024 * 1024))],
  ["the settings read", "zkcfg", [], "5\n", sample],
  ["no ZK.CFG, autosave switched and saved", "zkcfg", [], "2\n4\n", without("ZK.CFG")],
  ["a graphics byte of 1, music switched and saved", "zkcfg", [], "1\n4\n", withFile("ZK.CFG", Uint8Array.from([0, 0, 1, 1]))],
  ["a ZK.CFG of 5 bytes", "zkcfg", [], "5\n", withFile("ZK.CFG", Uint8Array.from([1, 0, 1, 0, 0]))],
  ["answers that are no choice, then the end of the input", "zkcfg", [], "0\n12\nabc\n2abc\n", sample],
  ["zkreset --help", "zkreset", ["--help"], "", sample],
  ["zkcfg --version", "zkcfg", ["--version"], "", sample],
];

const module = new WebAssembly.Module(readFileSync(modulePath));
let index = 0;
for (const [name, program, args, input, files] of cases) {
  const expected = runNatively(program, args, input, files, index++);
  const found = await runWasi(module, program, args, input, files);
  const problems = [];
  for (const field of ["status", "output", "errors"]) {
    if (found[field] !== expected[field]) {
      problems.push(`${field}: ${JSON.stringify(found[field])}, natively ${JSON.stringify(expected[field])}`);
    }
  }
  const names = [...found.files.keys()].sort();
  if (names.join() !== [...expected.files.keys()].join()) {
    problems.push(`files ${names}, natively ${[...expected.files.keys()]}`);
  }
  for (const [file, bytes] of expected.files) {
    if (found.files.has(file) && !sameBytes(found.files.get(file), bytes)) {
      problems.push(`${file} holds other bytes`);
    }
  }
  if (problems.length > 0) {
    console.log(`FAIL: ${name}: ${problems.join("; ")}`);
    process.exit(1);
  }
  console.log(`${name}: as the native program: passed`);
}
// A module that imports a call the shim does not serve is refused before
// it starts, naming the call: the smallest such module, one import.
const importName = (text) => [text.length, ...new TextEncoder().encode(text)];
const asking = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic and version
  0x01, 0x04, 0x01, 0x60, 0x00, 0x00, // one type: no parameters, no results
  0x02, 0x29, 0x01, ...importName("wasi_snapshot_preview1"), ...importName("clock_time_get"), 0x00, 0x00,
]);
const refusal = await runWasi(new WebAssembly.Module(asking), "zkreset", [], "", sample).then(
  () => null,
  (error) => error.message,
);
if (!refusal || !refusal.includes("wasi_snapshot_preview1.clock_time_get")) {
  console.log(`FAIL: a module asking for clock_time_get was ${refusal ? `refused: ${refusal}` : "run"}`);
  process.exit(1);
}
console.log("a call the shim does not serve: refused, named: passed");
console.log(`PASSED: the page's module under its WASI shim, as the native programs, in ${cases.length} cases; an unserved call refused`);
