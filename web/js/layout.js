// Layout: the canvas keeps its aspect and fills the stage.

import { page } from "./page.js";

export function fitCanvas() {
    const w = page.canvas.width, h = page.canvas.height;
    const box = page.stage.getBoundingClientRect();
    // In portrait the touch controls lie under the picture, not over it.
    const touch = document.getElementById("touch");
    const under = !touch.hidden && getComputedStyle(touch).position === "static" ? touch.offsetHeight : 0;
    const room = document.fullscreenElement === page.stage
        ? { w: box.width, h: box.height - under }
        : { w: box.width, h: Math.max(200, window.innerHeight - box.top - 16 - under) };
    const scale = Math.min(room.w / w, room.h / h);
    page.canvas.style.width = Math.floor(w * scale) + "px";
    page.canvas.style.height = Math.floor(h * scale) + "px";
}

// A point of the page in the program's own pixels, through the canvas's scaling.
export function programPoint(clientX, clientY) {
    const r = page.canvas.getBoundingClientRect();
    const x = Math.floor((clientX - r.left) * page.canvas.width / r.width);
    const y = Math.floor((clientY - r.top) * page.canvas.height / r.height);
    if (x < 0 || y < 0 || x >= page.canvas.width || y >= page.canvas.height) return null;
    return { x, y };
}

export function listenForLayout() {
    window.addEventListener("resize", fitCanvas);
    document.addEventListener("fullscreenchange", fitCanvas);
}
