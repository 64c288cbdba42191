// What the page knows of the two programs: how it runs each (a run is
// described here and carried out by run.js), zkreset's refusal, and the
// lines of zkcfg's menu. A change of the programs' words is a change here.

export const REFUSAL = "You must disperse the party before resetting the game.";

// zkcfg's menu: each switch of the page by the number and the words of its
// line, in the order of the menu.
export const MENU_SETTINGS = [
  { number: 1, id: "midi-music", line: "the MIDI music" },
  { number: 2, id: "autosave", line: "the Autosave" },
  { number: 3, id: "frame-limiter", line: "the Frame Limiter" },
];
const SAVE_AND_QUIT = 4;
const QUIT_WITHOUT_SAVING = 5;

// zkreset with its detail lines, as the page shows every step.
export function resetRun() {
  return { program: "zkreset", args: ["-d"], input: "", command: "zkreset -d" };
}

// zkcfg, given the menu answers, one a line.
function zkcfgRun(answers) {
  return {
    program: "zkcfg",
    args: [],
    input: answers.map((answer) => `${answer}\n`).join(""),
    command: `zkcfg, answering ${answers.join(", ")}`,
  };
}

// zkcfg itself reads ZK.CFG: asked to quit without saving, its menu tells
// the settings, or its report why the file cannot be used.
export function settingsRun() {
  return zkcfgRun([QUIT_WITHOUT_SAVING]);
}

// The save of the player's changes (by switch) where they differ from the
// settings now read: the answers that switch each, then 4.
export function saveRun(current, wanted) {
  const answers = MENU_SETTINGS.filter(
    (setting) => setting.id in wanted && wanted[setting.id] !== current[setting.id],
  ).map((setting) => setting.number);
  return zkcfgRun([...answers, SAVE_AND_QUIT]);
}

// The settings that zkcfg's last menu shows, by switch (DISABLE for one
// that is on), or null where it showed none.
export function settingsFromMenu(output) {
  const settings = {};
  for (const setting of MENU_SETTINGS) {
    const line = new RegExp(`^${setting.number} - (EN|DIS)ABLE ${setting.line}$`, "gm");
    const shown = [...output.matchAll(line)];
    if (shown.length === 0) {
      return null;
    }
    settings[setting.id] = shown[shown.length - 1][1] === "DIS";
  }
  return settings;
}

// What a settings run found: the settings, or null and zkcfg's report.
export function settingsOf(result) {
  const settings = result.status === 0 ? settingsFromMenu(result.output) : null;
  return { settings, settingsError: settings === null ? result.errors.trim() : "" };
}
