// The page around the nine programs: the list, one program at a time in a
// canvas, its input, and the side of the window layer that only a page can
// do. Each concern has a module of its own: page.js (the address and the
// page's elements), keys.js, present.js, run.js, input.js, layout.js,
// buttons.js, map.js, plan.js, list.js, touch.js and gamepad.js (from the
// program's own controls, controls.js, joined in play.js), offline.js, and
// hooks.js for the tests and the benchmark, which read what the run loop
// counts in meters.js.

// Every module is evaluated before the calls below, so present.js has chosen
// how frames are shown (which may replace the canvas) before anything
// listens to the canvas.

import { listenToButtons } from "./buttons.js";
import { castBench, castTest } from "./hooks.js";
import { listenForInput } from "./input.js";
import { listenForLayout } from "./layout.js";
import { buildList, route } from "./list.js";
import { listenForMaps, showMapName } from "./map.js";
import { keepOffline } from "./offline.js";
import { listenForPlan } from "./plan.js";
import { listenForPlay } from "./play.js";

listenForInput();
listenForLayout();
listenToButtons();
listenForMaps();
listenForPlan();
window.castTest = castTest;
window.castBench = castBench;
window.addEventListener("hashchange", route);
listenForPlay();
buildList();
showMapName();
keepOffline();
route();
