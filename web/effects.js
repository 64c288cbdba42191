// Carries out the effects that update.js asks for, each handing what it
// found back as an event: the page's only contact, besides view.js, with
// anything outside the state. runProgram carries out a program's run
// (run.js, or a stand-in where the page is tried without a browser); focus
// gives the focus to what a section said, once it is drawn.

import { findSameFolder, readDroppedFolder, readSource, writeIntoFolder } from "./folder.js";

// What an effect found, as the event that tells update.js.
async function carryOut(effect, runProgram) {
  switch (effect.type) {
    case "match":
      return { type: "matched", index: await findSameFolder(effect.folder, effect.folders) };
    case "read":
      try {
        return { type: "read", files: await readSource(effect.source) };
      } catch (error) {
        return { type: "read-failed", error };
      }
    case "run":
      try {
        return { type: "ran", result: await runProgram(effect.run, effect.files) };
      } catch (error) {
        return { type: "run-failed", error };
      }
    case "read-dropped":
      return { type: "dropped-files", chosenFiles: await readDroppedFolder(effect.entry) };
    case "write":
      return {
        type: "wrote",
        tally: await writeIntoFolder(effect.folder, effect.toWrite, effect.expected),
      };
    default:
      throw new Error(`no such effect: ${effect.type}`);
  }
}

export function performer({ runProgram, focus }) {
  return async (effect) => {
    if (effect.type === "focus") {
      focus(effect.section);
      return null;
    }
    try {
      return await carryOut(effect, runProgram);
    } catch (error) {
      return { type: "failed", error };
    }
  };
}
