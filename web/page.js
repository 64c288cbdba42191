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

// What a drop holds: its folders, each { folder, writable } where the
// browser has the folder picker (a handle, and whether the page may write
// into it) or { entry } elsewhere, and its files (droppedFiles). Every item
// is asked for at once: the drop's data is gone after its event.
async function dropped(transfer) {
  const items = [...transfer.items].filter((item) => item.kind === "file");
  const asked = items.map((item) =>
    item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : item.webkitGetAsEntry(),
  );
  const files = items.map((item) => item.getAsFile());
  const folders = [];
  const loose = [];
  for (const [index, found] of (await Promise.all(asked)).entries()) {
    if (found && found.kind === "directory") {
      const permission = await found.queryPermission({ mode: "readwrite" });
      folders.push({ folder: found, writable: permission === "granted" });
    } else if (found && found.isDirectory) {
      folders.push({ entry: found });
    } else if (files[index]) {
      loose.push(files[index]);
    }
  }
  return { folders, droppedFiles: loose };
}

// The bytes of the file as it was that a link downloads, by its place.
function originalBytes(state, link) {
  const links = [...element("original-links").querySelectorAll("a")];
  return state.originals[links.indexOf(link)].bytes;
}

function start() {
  const environment = {
    runnable: canRunPrograms(),
    folderPicker: typeof window.showDirectoryPicker === "function",
  };
  const app = startApp(environment, performer({ runProgram, focus: focusOn }), draw);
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
    app.dispatch({ type: "choose", source: { chosenFiles: [...event.target.files] } });
  });
  // Every drop anywhere is the page's: the browser would otherwise open or
  // save the dropped file, leaving the page and its way back.
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    dropped(event.dataTransfer).then((drop) => app.dispatch({ type: "drop", ...drop }));
  });
  element("allow-writing").addEventListener("click", async () => {
    const { folder } = app.state().source;
    const answer = await folder.requestPermission({ mode: "readwrite" }).catch(() => "denied");
    app.dispatch({ type: "allowed", granted: answer === "granted" });
  });
  element("originals").addEventListener("click", (event) => {
    const link = event.target.closest("a");
    if (link) {
      app.dispatch({ type: "original-downloaded", bytes: originalBytes(app.state(), link) });
    }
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
    element(`${section}-offers`).addEventListener("click", (event) => {
      if (event.target.id === "put-back") {
        app.dispatch({ type: "press", press: "put-back", section });
      }
    });
  }
}

start();
