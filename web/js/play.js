// Touch and gamepads joined to the running program: its own controls table
// (controls.js) gives the touch controls (touch.js) and the gamepad's
// mapping (gamepad.js), and both reach the program through the same calls
// as the keyboard and the mouse.

import { padLayout, readControls, touchLayout } from "./controls.js";
import { gamepads } from "./gamepad.js";
import { fitCanvas, rectOf } from "./layout.js";
import { castTest } from "./hooks.js";
import { page, testMode } from "./page.js";
import { module, onEnd, onFrame, onStart } from "./run.js";
import { touchControls } from "./touch.js";

const touchPanel = document.getElementById("touch");
const toggle = document.getElementById("touch-toggle");
const padControls = document.getElementById("pad-controls");

let pointerAt = null;  // the pointer's last program pixel, whoever moved it

const target = {
    key(code, down) {
        const m = module();
        if (m !== null) m._cast_key(code, down ? 1 : 0);
    },
    type(key) {
        const m = module();
        if (m === null) return;
        if (key.special !== undefined) m._cast_type_special(key.special);
        else m._cast_type(key.byte);
    },
    mouse(x, y, buttons) {
        const m = module();
        if (m === null) return;
        pointerAt = { x, y };
        m._cast_mouse(x, y, buttons);
    },
    pointer: () => pointerAt,
    // The program pixel under a page point, clamped to the picture: a finger
    // that slides off the picture holds the pointer at its edge.
    point(clientX, clientY) {
        const r = rectOf(page.canvas);
        const w = page.canvas.width, h = page.canvas.height;
        const x = Math.floor((clientX - r.left) * w / r.width);
        const y = Math.floor((clientY - r.top) * h / r.height);
        return { x: Math.min(w - 1, Math.max(0, x)), y: Math.min(h - 1, Math.max(0, y)) };
    },
    size: () => ({ width: page.canvas.width, height: page.canvas.height }),
};

const touch = touchControls({
    area: page.stage,
    panel: touchPanel,
    pad: document.getElementById("pad"),
    keys: document.getElementById("touch-keys"),
    canvas: page.canvas,
    target,
    changed: fitCanvas,
    rectOf,
    everyFrame: onFrame,
});
const pads = gamepads({
    target,
    showControls: () => { padControls.hidden = !padControls.hidden; },
    everyFrame: testMode,
});

// The touch controls are shown where the screen is touched: the primary
// pointer is coarse, or the browser reports touch points.
function showTouch(shown) {
    touchPanel.hidden = !shown;
    toggle.setAttribute("aria-pressed", String(shown));
    fitCanvas();
}

// The gamepad's controls panel (Start): the program's rows with the pad's
// buttons beside them.
function fillPadControls(table) {
    padControls.textContent = "";
    const list = document.createElement("table");
    for (const [i, row] of table.rows.entries()) {
        const tr = list.insertRow();
        tr.insertCell().textContent = row.input;
        tr.insertCell().textContent = row.pad;
        tr.insertCell().textContent = row.action;
    }
    padControls.append(list);
}

// Playing: the page does not bounce or pull to refresh at its ends. Where
// play happens (the picture and its controls) it neither scrolls nor zooms
// (touch-action in site.css); elsewhere it zooms as any page does, for
// whoever needs it larger.
function playing(on) {
    document.body.classList.toggle("playing", on);
    if (!on) {
        touch.clear();
        pads.use(null);
    }
}

export function listenForPlay() {
    // The browser tests supply the gamepads: castTest.gamepads, as
    // navigator.getGamepads() would give them.
    if (testMode) {
        castTest.gamepads = [];
        navigator.getGamepads = () => castTest.gamepads;
    }
    showTouch(matchMedia("(pointer: coarse)").matches || navigator.maxTouchPoints > 0);
    toggle.addEventListener("click", () => showTouch(touchPanel.hidden));
    onStart((m, name) => {
        pointerAt = null;
        padControls.hidden = true;
        const table = readControls(m);
        playing(true);
        if (table === null) {
            touch.clear();
            return;
        }
        touch.show(touchLayout(table));
        pads.use(padLayout(table));
        fillPadControls(table);
    });
    onFrame(() => pads.poll());
    onEnd(() => touch.ended());
    window.addEventListener("hashchange", () => { if (page.player.hidden) playing(false); });
    window.addEventListener("blur", () => touch.releaseAll());
}
