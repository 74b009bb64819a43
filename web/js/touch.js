// Touch: on-screen controls made from the running program's controls table
// (a direction pad for the arrows, a button for each other key), and the
// picture itself as the pointer for the programs that read one.
//
// Holding a control holds its key exactly as a held key does, several at
// once; the window layer counts every holder of a key, so a key the
// keyboard or a gamepad also holds stays held until the last one lets go.

import { arrowCodes } from "./controls.js";

// The pad's arms: the arrow each holds, as the program's table names it.
const directions = [
    { name: "up", code: arrowCodes.up, symbol: "\u25b2" },
    { name: "left", code: arrowCodes.left, symbol: "\u25c0" },
    { name: "right", code: arrowCodes.right, symbol: "\u25b6" },
    { name: "down", code: arrowCodes.down, symbol: "\u25bc" },
];

// Typed keys repeat while held, as a keyboard's typematic does.
const repeatDelay = 400, repeatEvery = 80;

// target: the running program's inputs: key(code, down), type(key) for a
// typed key ({ byte } or { special }), mouse(x, y, buttons), point(clientX,
// clientY) the program pixel under a page point (clamped to the picture).
// rectOf(element) gives where an element lies as the page is laid out now;
// everyFrame(f) calls f before each of the program's frames.
// Returns show(layout) for a program's touch controls, clear() when it
// goes, ended() when it ends while still shown, and releaseAll().
//
// A touch event asks the browser for nothing: no rectangle read anew, no
// capture (the browser keeps a touch on where it began), no frame asked
// for, no element changed. Which controls show held is drawn once, before
// the program's next frame, where the page is laid out anyway.
export function touchControls({ area, panel, pad, keys, canvas, target, changed, rectOf,
                                everyFrame }) {
    let program = null;       // what the running program's table binds, as below
    let live = false;         // the program runs: a control pressed holds its key
    const held = new Map();   // pointer id -> the key codes that touch holds
    const repeats = new Map();  // pointer id -> the timer of a typed key's repeat
    const heldKeys = new Map();   // a key's button -> the codes it holds
    const typedKeys = new Map();  // a typed key's button -> the key it types
    const none = [];              // what a touch that holds nothing holds

    // codes: one of the arrays made when the controls were shown, never
    // changed, so that the same holding is the same array.
    function hold(id, codes) {
        const before = held.get(id) || none;
        if (codes === before) return;
        for (const c of before) if (!codes.includes(c)) target.key(c, false);
        for (const c of codes) if (!before.includes(c)) target.key(c, true);
        if (codes.length > 0) held.set(id, codes); else held.delete(id);
        heldChanged = true;
    }

    // Which controls show held is drawn with the next frame of the program
    // (or at once where it runs no more): nothing in a touch event asks the
    // browser for anything.
    let heldChanged = false;
    function markHeld() {
        if (!heldChanged) return;
        heldChanged = false;
        const down = new Set();
        for (const codes of held.values()) for (const c of codes) down.add(c);
        for (const b of panel.querySelectorAll("button[data-code]")) {
            const on = down.has(Number(b.dataset.code));
            if (b.classList.contains("held") !== on) b.classList.toggle("held", on);
        }
    }
    everyFrame(markHeld);

    // The pad is one control: a touch holds the arrow or, in a corner, the two
    // arrows of its third of the pad, and sliding the finger changes them.
    let cells = [];  // the codes each ninth of the pad holds, row by row
    function padCodes(e) {
        const r = rectOf(pad);
        const col = Math.floor(3 * (e.clientX - r.left) / r.width);
        const row = Math.floor(3 * (e.clientY - r.top) / r.height);
        return cells[3 * Math.min(2, Math.max(0, row)) + Math.min(2, Math.max(0, col))];
    }
    function padCells() {
        cells = [];
        for (let row = 0; row < 3; ++row) {
            for (let col = 0; col < 3; ++col) {
                const codes = [];
                const want = (code) => { if (program.arrows.includes(code)) codes.push(code); };
                if (row === 0) want(arrowCodes.up);
                if (row === 2) want(arrowCodes.down);
                if (col === 0) want(arrowCodes.left);
                if (col === 2) want(arrowCodes.right);
                cells.push(codes.length > 0 ? codes : none);
            }
        }
    }

    // A touch is the browser's to keep on the element it began on (its
    // pointer events go there wherever the finger slides, and so reach the
    // pad from any of its arrows); a mouse or a pen is kept here.
    function capture(element, e) {
        e.preventDefault();
        if (e.pointerType !== "touch" && element.setPointerCapture) {
            element.setPointerCapture(e.pointerId);
        }
    }

    pad.addEventListener("pointerdown", (e) => {
        if (!live) return;
        capture(pad, e);
        hold(e.pointerId, padCodes(e));
    });
    pad.addEventListener("pointermove", (e) => {
        if (live && (held.has(e.pointerId) || e.buttons !== 0)) hold(e.pointerId, padCodes(e));
    });

    keys.addEventListener("pointerdown", (e) => {
        const b = e.target.closest("button");
        if (!live || b === null) return;
        capture(b, e);
        const typed = typedKeys.get(b);
        if (typed === undefined) {
            hold(e.pointerId, heldKeys.get(b));
        } else {
            target.type(typed);
            const again = () => {
                target.type(typed);
                repeats.set(e.pointerId, setTimeout(again, repeatEvery));
            };
            repeats.set(e.pointerId, setTimeout(again, repeatDelay));
        }
    });

    function lift(e) {
        if (held.has(e.pointerId)) hold(e.pointerId, none);
        clearTimeout(repeats.get(e.pointerId));
        repeats.delete(e.pointerId);
    }
    for (const element of [pad, keys]) {
        element.addEventListener("pointerup", lift);
        element.addEventListener("pointercancel", lift);
        element.addEventListener("lostpointercapture", lift);
        element.addEventListener("contextmenu", (e) => e.preventDefault());
    }

    // --- the picture as the pointer ---
    //
    // The first finger is the pointer. A program that steers by the pointer
    // takes a second finger down as its first mouse button held; one that
    // reads only the buttons takes one finger as its first button (the left),
    // two as its second (the right).
    const fingers = [];  // touch pointer ids on the picture, in the order they came
    let last = null;     // the pointer's last program pixel

    function sendPointer() {
        if (!live || last === null) return;
        if (!program.pointer && program.buttons.length === 0) return;
        const bits = program.buttons;
        let buttons = 0;
        if (program.pointer) {
            if (fingers.length >= 2 && bits.length > 0) buttons = bits[0];
        } else if (fingers.length >= 1) {
            buttons = bits[Math.min(fingers.length, bits.length) - 1];
        }
        target.mouse(last.x, last.y, buttons);
    }

    canvas.addEventListener("pointerdown", (e) => {
        if (e.pointerType !== "touch" || !live) return;
        e.preventDefault();  // no mouse events made up after it; the picture keeps the touch
        fingers.push(e.pointerId);
        if (fingers[0] === e.pointerId) last = target.point(e.clientX, e.clientY);
        sendPointer();
    });
    canvas.addEventListener("pointermove", (e) => {
        if (e.pointerType !== "touch" || fingers[0] !== e.pointerId) return;
        last = target.point(e.clientX, e.clientY);
        sendPointer();
    });
    function liftFinger(e) {
        const at = fingers.indexOf(e.pointerId);
        if (at < 0) return;
        fingers.splice(at, 1);
        sendPointer();  // where it was, with the buttons that are left
    }
    canvas.addEventListener("pointerup", liftFinger);
    canvas.addEventListener("pointercancel", liftFinger);

    // The play area takes its touches: it neither scrolls nor zooms the page
    // (touch-action in site.css), and a touch on the picture makes no mouse
    // events or click. Listening on the whole area, not passively, keeps the
    // browser asking the page about every touch that begins there, so that a
    // second finger on the picture can still be cancelled. A touch that began
    // elsewhere (the page scrolling under it) cannot be: that one is left be.
    area.addEventListener("touchstart", (e) => {
        if (e.cancelable && e.target === canvas) e.preventDefault();
    }, { passive: false });

    function button(label, title) {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = label;
        b.title = title;
        b.tabIndex = -1;  // keys stay with the program
        return b;
    }

    function releaseAll() {
        for (const id of [...held.keys()]) hold(id, none);
        markHeld();
        for (const t of repeats.values()) clearTimeout(t);
        repeats.clear();
        fingers.length = 0;
        last = null;
    }

    return {
        // layout: the program's touch controls (touchLayout in controls.js).
        show(layout) {
            releaseAll();
            program = layout;
            live = true;
            pad.textContent = "";
            keys.textContent = "";
            heldKeys.clear();
            typedKeys.clear();
            padCells();
            for (const d of directions) {
                if (!program.arrows.includes(d.code)) continue;
                const b = button(d.symbol, d.name);
                b.dataset.dir = d.name;
                b.dataset.code = d.code;
                pad.append(b);
            }
            pad.hidden = program.arrows.length === 0;
            for (const k of program.keys) {
                const b = button(k.label, k.action);
                b.dataset.label = k.label;
                if (k.typed) {
                    b.dataset.typed = JSON.stringify(k.typed);
                    typedKeys.set(b, k.typed);
                } else {
                    b.dataset.code = k.code;
                    heldKeys.set(b, [Number(k.code)]);
                }
                keys.append(b);
            }
            changed();
        },
        // The program ended: every control lets go, and pressed does nothing
        // until a program starts again.
        ended() {
            live = false;
            releaseAll();
        },
        clear() {
            live = false;
            releaseAll();
            program = null;
            pad.textContent = "";
            keys.textContent = "";
        },
        // The page lost its input (the window's focus): every touch is let go.
        releaseAll,
    };
}
