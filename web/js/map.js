// bspcast's map: the castle, or one the user opens or drops.

import { button } from "./buttons.js";
import { page } from "./page.js";
import { current, setUserMap, showMapProblem, start, userMap } from "./run.js";

// The largest map bspcast reads, as the native program counts it.
const maxMapBytes = 1 << 20;

// Takes the file as bspcast's map, byte for byte as the native program reads
// it, and starts bspcast on it. A file too large is refused on its size
// before anything is read; a file that cannot be read is refused with the
// browser's reason. Either way the map stays as it was and the message names
// the file.
function useMap(file) {
    if (file.size > maxMapBytes) {
        showMapProblem(file.name + " is larger than the " + maxMapBytes +
                       " bytes a map may hold: the map stays as it was");
        return;
    }
    file.arrayBuffer().then((buffer) => {
        setUserMap({ name: file.name === "" ? "map" : file.name, bytes: new Uint8Array(buffer) });
        showMapName();
        if (current && current.name === "bspcast") start("bspcast");
    }, (error) => {
        showMapProblem(file.name + " cannot be read (" + (error.name || "") + ": " +
                       (error.message || String(error)) + "): the map stays as it was");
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
