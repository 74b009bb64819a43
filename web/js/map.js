// bspcast's map: the castle, or one the user opens or drops.

import { button } from "./buttons.js";
import { page } from "./page.js";
import { current, setUserMap, start, userMap } from "./run.js";

function useMap(file) {
    file.text().then((text) => {
        setUserMap({ name: file.name, text });
        showMapName();
        if (current && current.name === "bspcast") start("bspcast");
    });
}

export function showMapName() {
    page.mapName.textContent = userMap ? userMap.name : "the castle (bigcastl.txt)";
}

export function listenForMaps() {
    page.mapFile.addEventListener("change", () => {
        if (page.mapFile.files.length > 0) useMap(page.mapFile.files[0]);
        page.mapFile.value = "";
        page.canvas.focus();
    });
    button("castle", () => {
        setUserMap(null);
        showMapName();
        if (current && current.name === "bspcast") start("bspcast");
    });
    page.player.addEventListener("dragover", (e) => {
        if (current && current.name === "bspcast") e.preventDefault();
    });
    page.player.addEventListener("drop", (e) => {
        if (!current || current.name !== "bspcast") return;
        e.preventDefault();
        if (e.dataTransfer.files.length > 0) useMap(e.dataTransfer.files[0]);
    });
}
