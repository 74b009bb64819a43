// Hooks for the browser tests (?test) and the benchmark (?bench), reached
// as window.castTest and window.castBench. The run loop fills in what they
// count (meters.js) and never reaches these.

import { programPoint } from "./layout.js";
import { castBench, frames } from "./meters.js";
import { page } from "./page.js";
import { planState } from "./plan.js";
import { presenter } from "./present.js";
import { module } from "./run.js";

export { castBench };

export const castTest = {
    // Calls of pump_events so far; with ?test the program waits in the last.
    get pumps() { return frames.pumps; },
    // Runs exactly one frame: the input of the events dispatched meanwhile,
    // up to the program's next frame boundary. Returns the pumps so far.
    step() {
        const wakeUp = frames.resume;
        frames.resume = null;
        if (wakeUp) wakeUp();
        return frames.pumps;
    },
    // A page point (CSS pixels) that the page maps to program pixel (x, y).
    pointFor(x, y) {
        const r = page.canvas.getBoundingClientRect();
        const sx = r.width / page.canvas.width, sy = r.height / page.canvas.height;
        for (const dx of [0.5, 0.25, 0.75, 0, 0.9]) {
            for (const dy of [0.5, 0.25, 0.75, 0, 0.9]) {
                const cx = Math.round(r.left + (x + dx) * sx), cy = Math.round(r.top + (y + dy) * sy);
                const p = programPoint(cx, cy);
                if (p && p.x === x && p.y === y) return { x: cx, y: cy };
            }
        }
        return null;
    },
    // The running program's controls as its module exports them: its table,
    // and the touch control and gamepad button of each input (the shape is
    // given beside cast_controls in web/main.cpp.in). null when none runs.
    controls() {
        const m = module();
        return m ? JSON.parse(m.UTF8ToString(m._cast_controls(0))) : null;
    },
    presenter: presenter.kind,  // "webgl2" or "2d"
    // What the canvas shows, as base64 RGB bytes row by row: read as any
    // image is, drawn on a 2D canvas of its own.
    picture() {
        presenter.redraw();
        return rgbOf(page.canvas);
    },
    // The plan as the page shows it: planState() in plan.js, and its
    // picture as picture() gives the canvas's, its size in `size`.
    plan() {
        const plan = document.getElementById("plan");
        return { ...planState(), width: plan.width, height: plan.height, picture: rgbOf(plan) };
    },
};

function rgbOf(canvas) {
    const w = canvas.width, h = canvas.height;
    const copy = document.createElement("canvas");
    copy.width = w;
    copy.height = h;
    const c = copy.getContext("2d", { alpha: false, willReadFrequently: true });
    c.drawImage(canvas, 0, 0);
    const data = c.getImageData(0, 0, w, h).data;
    const chunks = [];
    for (let i = 0; i < data.length; i += 4 * 4096) {
        let s = "";
        for (let j = i; j < Math.min(data.length, i + 4 * 4096); j += 4) {
            s += String.fromCharCode(data[j], data[j + 1], data[j + 2]);
        }
        chunks.push(s);
    }
    return btoa(chunks.join(""));
}
