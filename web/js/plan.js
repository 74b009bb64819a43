// The plan (F3, or the Plan buttons): the running program's world from
// above with this frame's rays and a column probe, beside the picture on a
// wide screen and under it on a narrow one. The program draws it where it
// presents a page (graphics/web/backend.cpp), at the picture's height; the
// page only shows it, keeps its keys from the program and chooses the probe.
// While the plan is hidden the program does not trace at all.

import { readControls } from "./controls.js";
import { fitCanvas, programPoint, rectOf } from "./layout.js";
import { page } from "./page.js";
import { module, onPlan, onStart } from "./run.js";

const panel = document.getElementById("plan-panel");
const canvas = document.getElementById("plan");
const none = document.getElementById("plan-none");
const hint = document.getElementById("plan-keys");
const toggles = [document.getElementById("plan-toggle"), document.getElementById("touch-plan")];
// The plan's buttons among the touch controls, shown with the plan: each
// does what its key does.
const touchKeys = document.getElementById("touch-plan-keys");
const touchPanel = document.getElementById("touch");
const mark = document.getElementById("probe-mark");

// The probe's column marked at the picture's top edge, over the picture
// (the program's pixels are never touched), while the plan shows.
function markProbe() {
    const w = page.canvas.width;
    if (!plan.shown || plan.probe < 0 || plan.columns <= 0 || w <= 0) {
        mark.hidden = true;
        return;
    }
    // The pixels the pointer would choose the probe with.
    const first = Math.floor((plan.probe * w + plan.columns - 1) / plan.columns);
    const last = Math.floor(((plan.probe + 1) * w + plan.columns - 1) / plan.columns) - 1;
    const r = rectOf(page.canvas), stage = rectOf(page.stage);
    const scale = r.width / w;
    mark.style.left = (r.left - stage.left + first * scale) + "px";
    mark.style.top = (r.top - stage.top) + "px";
    mark.style.width = Math.max(1, (last - first + 1) * scale) + "px";
    mark.hidden = false;
}

const mostApart = 64;  // the widest spacing of the plan's rays
const leastZoom = -4, mostZoom = 8;  // steps of the square root of 2
const plan = {
    shown: false,
    every: 8,                 // a ray every `every` columns
    probe: -1,                // the column drawn in full, -1 for none
    zoom: 0,                  // the map larger by zoom steps around the viewer
    whole: false,             // the map frames the whole world
    legend: true,             // the legend of the plan's marks shows
    slice: false,             // the slice along the probe in place of the map
    columns: 0,               // the columns of the program's view; 0: it draws no plan
    pointerIsProgram: false,  // the program reads the pointer: it does not move the probe
    name: "",
};
let context = null, image = null;

// What the plan shows, for the tests: its settings, and the boxes of the
// texts placed in its last picture ([x1, y1, x2, y2], both corners in),
// where the browser's glyphs differ from the native ones, with how many
// texts were left out for want of room and whether the list was cut.
export function planState() {
    const m = module();
    const boxes = [];
    let leftOut = 0, cut = false;
    if (m !== null) {
        const at = m._cast_plan_text_boxes() >> 2;
        const count = m.HEAP32[at];
        for (let i = 0; i < count; ++i) boxes.push([...m.HEAP32.subarray(at + 1 + 4 * i, at + 5 + 4 * i)]);
        leftOut = m.HEAP32[at + 1 + 4 * count];
        cut = m.HEAP32[at + 2 + 4 * count] !== 0;
    }
    return { shown: plan.shown, every: plan.every, probe: plan.probe, zoom: plan.zoom,
             whole: plan.whole, legend: plan.legend, slice: plan.slice, columns: plan.columns, boxes, leftOut, cut, drawn: !canvas.hidden };
}

// Tells the program what the page shows; a shown plan is drawn at once.
// The plan's height in its own pixels: as high as the picture, or, under
// the picture on a narrow screen, one pixel a CSS pixel across the stage's
// width, so that its 14-pixel texts read at 14 CSS pixels (0: the picture's).
function planHeight() {
    const layout = document.getElementById("layout");
    if (getComputedStyle(layout).flexDirection === "row") return 0;
    return Math.max(1, Math.floor(page.stage.getBoundingClientRect().width * 2 / 3));
}

function send() {
    const m = module();
    if (m !== null) {
        plan.columns = m._cast_plan(plan.shown ? 1 : 0, plan.every, plan.probe, plan.zoom,
                                    plan.whole ? 1 : 0, touchPanel.hidden ? 0 : 1,
                                    planHeight(), plan.legend ? 1 : 0, plan.slice ? 1 : 0);
    }
    markProbe();
}

export function togglePlan() {
    plan.shown = !plan.shown;
    panel.hidden = !plan.shown;
    touchKeys.hidden = !plan.shown;
    describeKeys();
    for (const b of toggles) b.setAttribute("aria-pressed", String(plan.shown));
    send();
    fitCanvas();
}

// The plan's RGBA bytes, width x height, from byte `rgba` of heap; height 0
// when the program draws no plan.
function present(heap, rgba, width, height) {
    markProbe();  // the picture may have moved with the page's layout
    none.hidden = height !== 0;
    canvas.hidden = height === 0;
    if (height === 0) {
        none.textContent = plan.name + " draws no plan yet.";
        return;
    }
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        context = null;
        fitCanvas();
    }
    if (context === null) context = canvas.getContext("2d", { alpha: false });
    // A view of the program's memory, made again only when the memory grew.
    if (image === null || image.data.buffer !== heap.buffer || image.data.byteOffset !== rgba ||
        image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, rgba, width * height * 4), width, height);
    }
    context.putImageData(image, 0, 0);
}

function moveProbe(by) {
    if (plan.columns <= 0) return;
    plan.probe = plan.probe < 0 || plan.probe >= plan.columns
        ? Math.floor(plan.columns / 2)
        : Math.min(plan.columns - 1, Math.max(0, plan.probe + by));
}

function zoomBy(steps) {
    plan.zoom = Math.min(mostZoom, Math.max(leastZoom, plan.zoom + steps));
}

// What a key of the plan does; false for a key that is not the plan's.
function steer(key) {
    if (key === "[") plan.every = Math.min(plan.every * 2, mostApart);  // fewer rays
    else if (key === "]") plan.every = Math.max(Math.floor(plan.every / 2), 1);  // more rays
    else if (key === ",") moveProbe(-1);
    else if (key === ".") moveProbe(1);
    else if (key === "-") zoomBy(-1);  // the map smaller
    else if (key === "=" || key === "+") zoomBy(1);  // larger, around the viewer
    else if (key === "0") [plan.zoom, plan.whole] = [0, false];  // the program's frame
    else if (key === "9") [plan.zoom, plan.whole] = [0, true];  // the whole world
    else if (key === "/") plan.legend = !plan.legend;  // the legend folded or shown
    else if (key === "\\") plan.slice = !plan.slice;  // the slice along the probe, or the map
    else return false;
    send();
    return true;
}

// The plan's help under it: its keys on a keyboard, its buttons where the
// touch controls show.
function describeKeys() {
    if (!touchPanel.hidden) {
        hint.textContent = "Plan hides the plan. Its buttons move the probe, draw fewer or " +
            "more rays, zoom the map, fold the legend and show the slice along the probe" + (plan.pointerIsProgram ? "" :
            "; a finger on the picture chooses the probe's column") +
            "; two fingers on the plan zoom it too.";
        return;
    }
    hint.textContent = "F3 hides the plan. [ and ] draw fewer or more rays; , and . move " +
        "the probe" + (plan.pointerIsProgram ? "" : ", as does the pointer over the picture") +
        "; - and = (or the wheel, or two fingers) zoom the map, 9 frames the whole world " +
        "and 0 the usual view; / folds the legend and \\ shows the slice along the probe.";
}

// A key the plan takes from the program: F3 always, [ ] , . - = + 0 9 / \\ while
// it shows. True when the key was the plan's.
export function planKey(e) {
    // A shortcut is the browser's; AltGr (Ctrl and Alt at once) types a key.
    if (e.metaKey || e.ctrlKey !== e.altKey) return false;
    if (e.code === "F3") {
        if (!e.repeat) togglePlan();
        return true;
    }
    if (!plan.shown) return false;
    return steer(e.key);
}

// The pointer over the picture (or a finger on it) chooses the probe's
// column, where the pointer is not the program's input.
function hover(e) {
    if (!plan.shown || plan.pointerIsProgram || plan.columns <= 0) return;
    const p = programPoint(e.clientX, e.clientY);
    if (p === null) return;
    const column = Math.floor(p.x * plan.columns / page.canvas.width);
    if (column === plan.probe) return;
    plan.probe = column;
    send();
}

// The wheel over the plan zooms its map a step a notch; two fingers on it
// zoom it as they spread or close, a step for each factor of the square root
// of 2 between them.
let pinch = null;  // {ids: [a, b], distance at the last step}
const fingers = new Map();
function fingerDistance() {
    const [a, b] = [...fingers.values()];
    return Math.hypot(a.x - b.x, a.y - b.y);
}
function listenForZoom() {
    canvas.addEventListener("wheel", (e) => {
        if (!plan.shown || e.deltaY === 0) return;
        e.preventDefault();
        zoomBy(e.deltaY < 0 ? 1 : -1);
        send();
    }, { passive: false });
    canvas.addEventListener("pointerdown", (e) => {
        if (e.pointerType !== "touch") return;
        fingers.set(e.pointerId, { x: e.clientX, y: e.clientY });
        pinch = fingers.size === 2 ? { distance: fingerDistance() } : null;
    });
    canvas.addEventListener("pointermove", (e) => {
        const f = fingers.get(e.pointerId);
        if (f === undefined) return;
        f.x = e.clientX;
        f.y = e.clientY;
        if (pinch === null || fingers.size !== 2 || !plan.shown) return;
        const ratio = fingerDistance() / Math.max(pinch.distance, 1);
        const steps = Math.trunc(Math.log(ratio) / Math.log(Math.SQRT2));
        if (steps !== 0) {
            zoomBy(steps);
            pinch.distance *= Math.SQRT2 ** steps;
            send();
        }
    });
    const lift = (e) => {
        fingers.delete(e.pointerId);
        pinch = null;
    };
    canvas.addEventListener("pointerup", lift);
    canvas.addEventListener("pointercancel", lift);
}

// A click or a tap on the plan's map picks the column whose ray passes
// nearest in bearing.
function pick(e) {
    const m = module();
    if (m === null || !plan.shown || canvas.hidden) return;
    const r = rectOf(canvas);
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    const column = m._cast_plan_pick(x, y);
    if (column < 0 || column === plan.probe) return;
    plan.probe = column;
    send();
}

export function listenForPlan() {
    listenForZoom();
    canvas.addEventListener("click", pick);
    // A narrow screen draws the plan at the size it shows.
    window.addEventListener("resize", () => {
        if (plan.shown) send();
    });
    for (const keys of [touchKeys, document.getElementById("plan-buttons")]) {
        keys.addEventListener("click", (e) => {
            const b = e.target.closest("button");
            if (b === null || !plan.shown) return;
            steer(b.dataset.plan);
            page.canvas.focus();
        });
    }
    // The touch controls shown or hidden: the help names buttons or keys.
    new MutationObserver(() => {
        describeKeys();
        send();
    }).observe(touchPanel, { attributes: true, attributeFilter: ["hidden"] });
    for (const b of toggles) {
        b.addEventListener("click", (e) => {
            togglePlan();
            e.currentTarget.blur();  // keys go back to the program
            page.canvas.focus();
        });
    }
    // A mouse's moves, or a finger on the picture.
    page.canvas.addEventListener("pointermove", hover);
    page.canvas.addEventListener("pointerdown", hover);
    onPlan(present);
    onStart((m, name) => {
        const table = readControls(m);
        plan.name = name;
        plan.probe = -1;
        plan.pointerIsProgram = table !== null &&
            table.bindings.some((b) => b.kind === "pointer" || b.kind === "mouse_button");
        describeKeys();
        send();
    });
}
