// Layout: the canvas keeps its aspect and fills the stage.

import { page } from "./page.js";

export function fitCanvas() {
    forgetRects();
    const w = page.canvas.width, h = page.canvas.height;
    const box = page.stage.getBoundingClientRect();
    // In portrait the touch controls lie under the picture, not over it.
    const touch = document.getElementById("touch");
    const under = !touch.hidden && getComputedStyle(touch).position === "static" ? touch.offsetHeight : 0;
    const fullscreen = document.fullscreenElement === page.stage;
    const room = fullscreen
        ? { w: box.width, h: box.height - under }
        : { w: box.width, h: Math.max(200, window.innerHeight - box.top - 16 - under) };
    // The plan has pixels of its own, as high as the picture's and half as
    // wide again, scaled as the picture is: beside it, the two share the
    // row's width; under it, the picture's.
    const panel = document.getElementById("plan-panel");
    const plan = document.getElementById("plan");
    const layout = document.getElementById("layout");
    const planPixels = panel.hidden || plan.hidden ? 0 : plan.width;
    let scale = Math.min(room.w / w, room.h / h);
    // Under the picture, the plan takes the stage's whole width.
    let planScale = planPixels > 0 ? room.w / planPixels : 0;
    if (planPixels > 0 && !fullscreen && getComputedStyle(layout).flexDirection === "row") {
        const gap = parseFloat(getComputedStyle(layout).columnGap) || 0;
        const aside = layout.querySelector("aside").getBoundingClientRect().width;
        const row = layout.getBoundingClientRect().width - aside - 2 * gap;
        scale = Math.min(row / (w + planPixels), room.h / h);
        planScale = scale;
    }
    page.canvas.style.width = Math.floor(w * scale) + "px";
    page.canvas.style.height = Math.floor(h * scale) + "px";
    plan.style.width = Math.floor(planPixels * planScale) + "px";
    plan.style.height = Math.floor((planPixels > 0 ? plan.height : 0) * planScale) + "px";
}

// Where the elements that take touches lie on the page, read once a layout
// rather than at every touch: the page's first read of a rectangle after a
// frame costs some 50 microseconds, several times a touch event's own work.
// Whatever can move them forgets them all: fitCanvas (every change of the
// page's own layout goes through it), the window resizing or scrolling,
// fullscreen, and a change of size of the page, the stage or what is in it.
const rects = new Map();  // element -> its DOMRect, as the page lies now

function forgetRects() {
    rects.clear();
}

export function rectOf(element) {
    let r = rects.get(element);
    if (r === undefined) {
        r = element.getBoundingClientRect();
        rects.set(element, r);
    }
    return r;
}

// A point of the page in the program's own pixels, through the canvas's scaling.
export function programPoint(clientX, clientY) {
    const r = rectOf(page.canvas);
    const x = Math.floor((clientX - r.left) * page.canvas.width / r.width);
    const y = Math.floor((clientY - r.top) * page.canvas.height / r.height);
    if (x < 0 || y < 0 || x >= page.canvas.width || y >= page.canvas.height) return null;
    return { x, y };
}

export function listenForLayout() {
    window.addEventListener("resize", fitCanvas);
    document.addEventListener("fullscreenchange", fitCanvas);
    // Any element's scrolling (captured: scroll does not bubble) moves what is in it.
    document.addEventListener("scroll", forgetRects, { capture: true, passive: true });
    const resized = new ResizeObserver(forgetRects);
    for (const id of ["stage", "touch", "pad", "touch-keys"]) {
        resized.observe(document.getElementById(id));
    }
    resized.observe(document.body);
    resized.observe(page.canvas);
}
