// The page's one loop: an event goes through update.js to the next state,
// which is drawn; then each effect is carried out, and what it found comes
// back as the next event. The state changes nowhere else.

import { initialState, update } from "./update.js";

// Usage: const app = startApp({ runnable, folderPicker }, perform, draw);
// app.dispatch(event); app.state(); await app.settled() (tests: every
// effect carried out and answered).
export function startApp(environment, perform, draw) {
  let state = initialState(environment);
  let pending = 0;
  let whenSettled = [];

  const settle = () => {
    if (pending === 0) {
      for (const resolve of whenSettled) {
        resolve();
      }
      whenSettled = [];
    }
  };

  const dispatch = (event) => {
    const next = update(state, event);
    state = next.state;
    draw(state);
    for (const effect of next.effects) {
      pending++;
      perform(effect).then((found) => {
        pending--;
        if (found) {
          dispatch(found);
        }
        settle();
      });
    }
  };

  draw(state);
  return {
    dispatch,
    state: () => state,
    settled: () => new Promise((resolve) => {
      whenSettled.push(resolve);
      settle();
    }),
  };
}
