// Draws the page from its state alone: what was chosen and the files as
// they were, what each press said under its button, the downloads or the
// way back under the last press, the switches, and which controls can be
// used. Nothing else changes what the page shows.

import { addressOf, keepOnly } from "./addresses.js";
import { controls, leavingLoses } from "./controls.js";
import { MENU_SETTINGS } from "./programs.js";
import * as words from "./words.js";

// The sections whose buttons report under them, by their button's id.
export const SECTIONS = ["reset", "save"];

function element(id) {
  return document.getElementById(id);
}

// The log only grows: the lines not yet shown are added, a program's as it
// printed them, an outcome in its words.
function drawLog(log) {
  const logElement = element("log");
  for (const line of log.slice(logElement.childElementCount)) {
    const span = document.createElement("span");
    if (line.report) {
      span.className = line.report.failed ? "outcome failed" : "outcome";
      span.textContent = `${words.reportText(line.report)}\n\n`;
    } else {
      span.className = line.className || "";
      span.textContent = line.text;
    }
    logElement.append(span);
  }
}

function drawReport(section, report) {
  const status = element(`${section}-status`);
  status.textContent = report ? words.reportText(report) : "";
  status.classList.toggle("failed", Boolean(report && report.failed));
}

function paragraph(text, className) {
  const paragraphElement = document.createElement("p");
  paragraphElement.textContent = text;
  if (className) {
    paragraphElement.className = className;
  }
  return paragraphElement;
}

function linkList(id, links) {
  const list = document.createElement("ul");
  list.id = id;
  list.className = "links";
  for (const { name, bytes, text, note } of links) {
    const link = document.createElement("a");
    link.href = addressOf(bytes);
    link.download = name;
    link.textContent = text;
    const item = document.createElement("li");
    item.append(link);
    if (note) {
      item.append(paragraph(note, "hint"));
    }
    list.append(item);
  }
  return list;
}

function heading(text) {
  const headingElement = document.createElement("h3");
  headingElement.textContent = text;
  return headingElement;
}

function downloadList(downloads) {
  const links = [...downloads].map(([name, offer]) => ({
    name,
    bytes: offer.bytes,
    text: words.downloadLink(name),
    note: offer.fromDefaults ? words.DEFAULTS_NOTE : "",
  }));
  return [
    heading(words.CHANGED_FILES),
    linkList("download-links", links),
    paragraph(words.RENAMED, "hint"),
  ];
}

function wayBackParts(wayBack) {
  const names = [...wayBack.keys()];
  const created = names.filter((name) => wayBack.get(name).before === null);
  const button = document.createElement("button");
  button.type = "button";
  button.id = "put-back";
  button.textContent = words.PUT_BACK_BUTTON;
  return [paragraph(words.wayBackText(names, created)), button];
}

// What a press offers, the downloads and the way back, stands under the
// press that last reported.
function drawOffers(section, state) {
  const area = element(`${section}-offers`);
  const { account } = state;
  const parts = [];
  if (account.lastPress === section) {
    if (account.downloads.size > 0) {
      parts.push(...downloadList(account.downloads));
    }
    if (account.wayBack.size > 0) {
      parts.push(...wayBackParts(account.wayBack));
    }
  }
  area.replaceChildren(...parts);
  area.hidden = parts.length === 0;
  // Nothing in it can be used while a run works.
  area.inert = state.task !== null;
}

// Each file the page wrote, as it was before the page first wrote it, from
// whichever folder: true whatever happens later, and kept while the page is
// open. The list only grows: drawn again only when it does, so that a link
// pressed stays the same link.
let originalsDrawn = 0;
function drawOriginals(originals) {
  if (originals.length === originalsDrawn) {
    return;
  }
  originalsDrawn = originals.length;
  const area = element("originals");
  const parts = [];
  if (originals.length > 0) {
    parts.push(
      heading(words.ORIGINALS),
      paragraph(words.ORIGINALS_TEXT),
      paragraph(words.RENAMED, "hint"),
      linkList(
        "original-links",
        originals.map(({ from, name, bytes }) => ({ name, bytes, text: words.originalLink(name, from) })),
      ),
    );
  }
  area.replaceChildren(...parts);
  area.hidden = parts.length === 0;
}

// Each switch shows the player's own change where there is one, and
// otherwise what ZK.CFG holds.
function drawSwitches(state) {
  const shown = state.settings === null ? {} : { ...state.settings, ...state.switched };
  for (const setting of MENU_SETTINGS) {
    element(setting.id).checked = Boolean(shown[setting.id]);
  }
}

function drawControls(state) {
  const can = controls(state);
  element("no-wasm").hidden = state.runnable;
  element("folder-choice").hidden = !state.folderPicker;
  element("choose-folder").disabled = !can.choose;
  element("choose-files").disabled = !can.choose;
  // Emptied, so that choosing the same files again is a choice too.
  element("choose-files").value = "";
  element("allow-writing").hidden = !can.allowWriting;
  element("reset").disabled = !can.reset;
  element("settings").disabled = !can.switches;
  element("save").disabled = !can.save;
  const putBack = element("put-back");
  if (putBack) {
    putBack.disabled = !can.putBack;
  }
}

// Leaving or reloading the page asks first only while it would lose
// something; otherwise no listener is there at all (one kept always costs
// the back and forward cache in some engines).
const askBeforeLeaving = (event) => {
  event.preventDefault();
  event.returnValue = "";
};
let asking = false;
function drawLeaving(state) {
  const ask = leavingLoses(state);
  if (ask !== asking) {
    window[ask ? "addEventListener" : "removeEventListener"]("beforeunload", askBeforeLeaving);
    asking = ask;
  }
}

// Every download the state offers, by its bytes: their addresses stay,
// every other is revoked.
function offeredBytes(state) {
  const offered = new Set(state.originals.map((original) => original.bytes));
  for (const offer of state.account.downloads.values()) {
    offered.add(offer.bytes);
  }
  return offered;
}

export function draw(state) {
  // Before the first choice the page's own words stand.
  if (state.chosen !== null) {
    element("chosen").textContent = words.reportText(state.chosen);
  }
  drawOriginals(state.originals);
  for (const section of SECTIONS) {
    drawReport(section, state.reports[section]);
    drawOffers(section, state);
  }
  drawSwitches(state);
  drawControls(state);
  drawLeaving(state);
  drawLog(state.log);
  keepOnly(offeredBytes(state));
}

// After a press or a choice: the focus on what it said, never on a button
// that writes the game's files, so that a key pressed again does nothing;
// what it said and what it offers in view.
export function focusOn(section) {
  if (section === "chosen") {
    const chosen = element("chosen");
    chosen.focus({ preventScroll: true });
    chosen.scrollIntoView({ block: "center" });
    return;
  }
  const status = element(`${section}-status`);
  status.focus({ preventScroll: true });
  element(`${section}-offers`).scrollIntoView({ block: "nearest" });
  status.scrollIntoView({ block: "nearest" });
}
