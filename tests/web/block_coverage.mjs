// The blocks of the page's rules that the model test never entered, from
// node's own block coverage (NODE_V8_COVERAGE), held against the reviewed
// list tests/registered/unreached.txt: a block kept for defence stands
// there with why. Any other block never entered fails, named by its file,
// its lines and its first words; a listed block that is entered now, or no
// longer there, fails too, so that the list stays true.
//
// Usage: node block_coverage.mjs COVERAGE_DIR
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const HERE = fileURLToPath(new URL(".", import.meta.url));
const SOURCE = resolve(HERE, "../..");
const LIST = join(SOURCE, "tests/registered/unreached.txt");
// The modules whose every block the model must reach.
const MODULES = ["web/update.js", "web/account.js", "web/folder.js", "web/effects.js", "web/controls.js"];

// Each character's count: every range in the order V8 gives them (a range
// nested in another comes after it), the innermost last.
function counts(functions, length) {
  const count = new Int32Array(length).fill(-1);
  for (const fn of functions) {
    for (const range of fn.ranges) {
      count.fill(range.count, range.startOffset, Math.min(range.endOffset, length));
    }
  }
  return count;
}

// Every stretch of source never entered, with its lines and first words.
function unreached(path, functions) {
  const text = readFileSync(path, "utf8");
  const count = counts(functions, text.length);
  const blocks = [];
  for (let at = 0; at < text.length; ) {
    if (count[at] !== 0) {
      at++;
      continue;
    }
    let end = at;
    while (end < text.length && count[end] === 0) {
      end++;
    }
    const body = text.slice(at, end);
    if (body.trim() !== "" && !/^[\s});,]*$/.test(body)) {
      const line = (offset) => text.slice(0, offset).split("\n").length;
      // Named by its words from the start of its first line on, which tell
      // it from any other block as lines come and go.
      const lineStart = text.lastIndexOf("\n", at - 1) + 1;
      const words = text.slice(lineStart, end).replace(/\s+/g, " ").trim().slice(0, 90);
      blocks.push({ from: line(at), to: line(end - 1), words });
    }
    at = end;
  }
  return blocks;
}

function reviewed() {
  const listed = new Map();
  for (const line of readFileSync(LIST, "utf8").split("\n")) {
    if (line.trim() === "" || line.startsWith("#")) {
      continue;
    }
    const [file, words, why] = line.split(" | ");
    if (!why) {
      throw new Error(`${LIST}: not FILE | FIRST WORDS | WHY: ${line}`);
    }
    listed.set(`${file} | ${words}`, why);
  }
  return listed;
}

const [directory] = process.argv.slice(2);
const functionsByModule = new Map(MODULES.map((module) => [module, []]));
for (const name of readdirSync(directory)) {
  for (const script of JSON.parse(readFileSync(join(directory, name), "utf8")).result) {
    if (!script.url.startsWith("file://")) {
      continue;
    }
    const module = MODULES.find((candidate) => fileURLToPath(script.url) === join(SOURCE, candidate));
    if (module) {
      functionsByModule.get(module).push(...script.functions);
    }
  }
}
const listed = reviewed();
const problems = [];
const seen = new Set();
for (const [module, functions] of functionsByModule) {
  if (functions.length === 0) {
    problems.push(`${module} was never loaded`);
    continue;
  }
  for (const block of unreached(join(SOURCE, module), functions)) {
    const key = `${module} | ${block.words}`;
    seen.add(key);
    if (!listed.has(key)) {
      problems.push(`${module}:${block.from}${block.to > block.from ? `-${block.to}` : ""} is never reached: ${block.words}`);
    }
  }
}
for (const key of listed.keys()) {
  if (!seen.has(key)) {
    problems.push(`${key} stands in tests/registered/unreached.txt, and is reached now (or gone): take it off`);
  }
}
for (const problem of problems) {
  console.log(`FAIL: ${problem}`);
}
if (problems.length > 0) {
  process.exit(1);
}
console.log(`PASSED: every block of ${MODULES.join(", ")} reached, but the ${listed.size} kept for defence`);
