// The list of the nine programs and the addresses: #PROGRAM plays PROGRAM,
// anything else shows the list. castPrograms comes from programs.js,
// generated from run.sh and the README.

import { fitCanvas } from "./layout.js";
import { page } from "./page.js";
import { start, stopRun } from "./run.js";

export function buildList() {
    const items = document.getElementById("programs");
    for (const p of castPrograms) {
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = "#" + p.name;
        const picture = document.createElement("img");
        picture.src = "pictures/" + p.name + ".png";
        picture.alt = p.name;
        const name = document.createElement("strong");
        name.textContent = p.name;
        const line = document.createElement("span");
        line.textContent = p.line;
        link.append(picture, name, line);
        item.append(link);
        items.append(item);
    }
}

// The program's controls table as the README has it: "key" or "input" and
// "action" over its rows.
function showControls(p) {
    page.controlsHead.textContent = "";
    for (const title of p.header) {
        const cell = document.createElement("th");
        cell.textContent = title;
        page.controlsHead.append(cell);
    }
    page.controls.textContent = "";
    for (const [key, action] of p.controls) {
        const row = page.controls.insertRow();
        row.insertCell().textContent = key;
        row.insertCell().textContent = action;
    }
}

export function route() {
    const p = castPrograms.find((q) => "#" + q.name === location.hash);
    if (!p) {
        stopRun();
        page.player.hidden = true;
        page.list.hidden = false;
        document.title = "Ray casting, nine ways";
        if (document.fullscreenElement) document.exitFullscreen();
        return;
    }
    page.list.hidden = true;
    page.player.hidden = false;
    // The picture's room, kept before the program comes: every program's
    // picture is 4:3, so the canvas's size now is the one it will have.
    fitCanvas();
    page.title.textContent = p.name + ": \u201c" + p.title + "\u201d";
    page.mapTools.hidden = p.name !== "bspcast";
    showControls(p);
    start(p.name);
}
