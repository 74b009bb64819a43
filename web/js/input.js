// Input: DOM events to the running program.

import { controlCodes, extendedCodes, typedByte, virtualKey } from "./keys.js";
import { programPoint } from "./layout.js";
import { page } from "./page.js";
import { planKey } from "./plan.js";
import { module } from "./run.js";

const downCodes = new Map();  // physical key -> the code its press held

function playing() {
    return !page.player.hidden && !(document.activeElement instanceof HTMLInputElement);
}

// The running program whose first mouse event has come. That is the first
// movement of the pointer to a new position, or the first button press, over
// the picture: the motion a browser sends after layout, which moves nothing,
// only tells where the pointer rests, as the window's enter event does.
let mouseSeenBy = null;

function mouseEvent(e) {
    const m = module();
    if (m === null) return;
    const p = programPoint(e.clientX, e.clientY);
    if (p === null) return;
    if (mouseSeenBy !== m) {
        const moved = e.type === "mousemove" && (e.movementX !== 0 || e.movementY !== 0);
        if (!moved && e.type !== "mousedown") return;
        mouseSeenBy = m;
    }
    m._cast_mouse(p.x, p.y, (e.buttons & 7) | (e.shiftKey ? 8 : 0) | (e.ctrlKey ? 16 : 0));
}

// The keys and the mouse over the canvas go to the running program.
export function listenForInput() {
    window.addEventListener("keydown", (e) => {
        if (!playing()) return;
        // F3, and the plan's keys while it shows, are the page's.
        if (planKey(e)) {
            e.preventDefault();
            return;
        }
        const m = module();
        if (m === null) return;
        // In fullscreen Esc belongs to the browser: it leaves fullscreen and
        // does not end the program with it.
        if (document.fullscreenElement && e.code === "Escape") return;
        const vk = virtualKey(e);
        if (!e.repeat && !downCodes.has(e.code) && vk !== 0) {
            downCodes.set(e.code, vk);
            m._cast_key(vk, 1);
        }
        // Typed keys: auto-repeat queues again, as a keyboard's typematic does.
        let used = vk !== 0;
        if (e.code in extendedCodes) {
            m._cast_type_special(extendedCodes[e.code]);
            used = used || !/^F/.test(e.code);
        } else if (e.code in controlCodes) {
            m._cast_type(controlCodes[e.code]);
        } else if (typedByte(e) >= 0) {
            m._cast_type(typedByte(e));
            used = true;
        }
        // The program's keys neither scroll the page nor press a button.
        if (used && !e.ctrlKey && !e.metaKey && !e.altKey) e.preventDefault();
    });

    window.addEventListener("keyup", (e) => {
        const m = module();
        const vk = downCodes.get(e.code);
        downCodes.delete(e.code);
        if (m !== null && vk !== undefined) m._cast_key(vk, 0);
    });

    window.addEventListener("blur", () => {
        downCodes.clear();
        const m = module();
        if (m !== null) m._cast_release_keys();
    });

    page.canvas.addEventListener("mousemove", mouseEvent);
    page.canvas.addEventListener("mousedown", (e) => {
        e.preventDefault();  // no text selection, no middle-button scrolling
        page.canvas.focus();
        mouseEvent(e);
    });
    page.canvas.addEventListener("mouseup", mouseEvent);
    page.canvas.addEventListener("contextmenu", (e) => e.preventDefault());
}
