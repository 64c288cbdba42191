// The page: the player's presses and choices become events of the one
// loop (app.js), whose state view.js draws and whose effects effects.js
// carries out with the programs of run.js.

import { startApp } from "./app.js";
import { performer } from "./effects.js";
import { MENU_SETTINGS } from "./programs.js";
import { canRunPrograms, runProgram } from "./run.js";
import { SECTIONS, draw, focusOn } from "./view.js";

function element(id) {
  return document.getElementById(id);
}

function start() {
  const environment = {
    runnable: canRunPrograms(),
    folderPicker: typeof window.showDirectoryPicker === "function",
  };
  const app = startApp(environment, performer({ run: runProgram, focus: focusOn }), draw);
  // Where WebAssembly cannot be compiled, nothing on the page can run.
  if (!environment.runnable) {
    return;
  }
  element("choose-folder").addEventListener("click", async () => {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: "thalvenor", mode: "readwrite" });
    } catch (error) {
      return; // the player closed the dialog
    }
    app.dispatch({ type: "choose", source: { folder } });
  });
  element("choose-files").addEventListener("change", (event) => {
    app.dispatch({ type: "choose", source: { files: [...event.target.files] } });
  });
  for (const setting of MENU_SETTINGS) {
    element(setting.id).addEventListener("change", (event) => {
      app.dispatch({ type: "switch", id: setting.id, on: event.target.checked });
    });
  }
  for (const section of SECTIONS) {
    element(section).addEventListener("click", () => {
      app.dispatch({ type: "press", press: section, section });
    });
    // The way back is drawn anew with the page: its clicks are heard here.
    element(`${section}-files`).addEventListener("click", (event) => {
      if (event.target.id === "put-back") {
        app.dispatch({ type: "press", press: "put-back", section });
      }
    });
  }
}

start();
