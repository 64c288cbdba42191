// What the player can do with the page now, from its state alone: which
// controls can be used (update.js acts only on those, view.js draws them
// so, and the model test presses only those), and whether leaving the page
// would lose something. Nothing here has an effect.

export function controls(state) {
  const idle = state.task === null && state.runnable;
  const writable = idle && state.source !== null && !state.source.readOnly;
  return {
    choose: idle,
    reset: writable,
    save: writable && state.settings !== null,
    switches: idle && state.settings !== null,
    putBack: writable && state.account.wayBack.size > 0,
    allowWriting: idle && Boolean(state.source && state.source.readOnly),
  };
}

// Whether leaving the page now loses something: a write under way, or a
// file as it was that is neither back in its folder nor downloaded.
export function leavingLoses(state) {
  return (state.task !== null && state.task.stage === "write") ||
    state.originals.some((original) => !original.safe);
}
