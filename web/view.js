"use strict";
// Draws the page from its state: what was chosen, what each press said
// under its button, the downloads or the way back under the press they came
// from, the switches, and which controls can be used. Nothing else changes
// what the page shows, but for the log, which only grows.

// The sections whose buttons report under them, by their button's id.
const SECTIONS = ["reset", "save"];

function element(id) {
  return document.getElementById(id);
}

// Adds lines to the log: each { text, className }.
function appendToLog(entries) {
  for (const entry of entries) {
    const span = document.createElement("span");
    if (entry.className) {
      span.className = entry.className;
    }
    span.textContent = entry.text;
    element("log").append(span);
  }
}

function drawReport(section, report) {
  const status = element(`${section}-status`);
  status.textContent = report ? report.text : "";
  status.classList.toggle("failed", Boolean(report && report.failed));
}

function downloadList(offers) {
  const heading = document.createElement("h3");
  heading.textContent = "Changed files";
  const how = document.createElement("p");
  how.textContent =
    (offers.size === 1 ? "Download it and put it" : "Download each file and put it") +
    " into the game's folder in place of the file of the same name.";
  const list = document.createElement("ul");
  list.id = "download-links";
  for (const [name, offer] of offers) {
    const link = document.createElement("a");
    link.href = offer.url;
    link.download = name;
    link.textContent = `Download ${name}`;
    const item = document.createElement("li");
    item.append(link);
    list.append(item);
  }
  const hint = document.createElement("p");
  hint.className = "hint";
  hint.textContent =
    "A browser may rename a download whose name is already taken in its downloads " +
    "folder (PARTY (1).ZKD, say): give it its own name again when you copy it.";
  return [heading, how, list, hint];
}

function wayBack(undo) {
  const names = [...undo.before.keys()];
  const text = document.createElement("p");
  text.textContent =
    `The page wrote ${listNames(names)} into the game folder. While the folder still ` +
    `holds what it wrote, it can put ${names.length === 1 ? "that file" : "those files"} ` +
    `back as ${names.length === 1 ? "it was" : "they were"} before ${undo.what}.`;
  const button = document.createElement("button");
  button.type = "button";
  button.id = "put-back";
  button.textContent = "Put the files back as they were";
  return [text, button];
}

// The downloads and the way back stand under the press that last reported.
function drawKept(section, state) {
  const kept = element(`${section}-kept`);
  const parts = [];
  if (state.keptAt === section) {
    if (state.offers.size > 0) {
      parts.push(...downloadList(state.offers));
    }
    if (state.undo) {
      parts.push(...wayBack(state.undo));
    }
  }
  kept.replaceChildren(...parts);
  kept.hidden = parts.length === 0;
  // Nothing in it can be used while a run works.
  kept.inert = state.busy;
}

// The switches follow the settings only when those change: between two
// reads they say what the player wants.
let drawnSettings;
function drawSettings(settings) {
  if (settings === drawnSettings) {
    return;
  }
  drawnSettings = settings;
  for (const setting of SETTINGS) {
    element(setting.element).checked = settings !== null && settings[setting.element];
  }
}

function drawControls(state) {
  const off = state.busy || !state.runnable;
  element("no-wasm").hidden = state.runnable;
  element("folder-choice").hidden = !state.folderPicker;
  element("choose-text-folder").hidden = !state.folderPicker;
  element("choose-text-files").hidden = state.folderPicker;
  element("choose-folder").disabled = off;
  element("choose-files").disabled = off;
  element("reset").disabled = off || state.source === null;
  element("settings").disabled = off || state.settings === null;
  element("save").disabled = off || state.settings === null;
  const putBack = element("put-back");
  if (putBack) {
    putBack.disabled = off;
  }
}

// Draws the whole page from state. focus, after a press, is the button to
// give the focus back to; what the press said then comes into view.
function draw(state, focus) {
  element("chosen").textContent = state.chosen;
  for (const section of SECTIONS) {
    drawReport(section, state.reports[section]);
    drawKept(section, state);
  }
  drawSettings(state.settings);
  drawControls(state);
  if (focus) {
    element(focus).focus({ preventScroll: true });
    if (state.keptAt) {
      element(`${state.keptAt}-kept`).scrollIntoView({ block: "nearest" });
      element(`${state.keptAt}-status`).scrollIntoView({ block: "nearest" });
    }
  }
}
