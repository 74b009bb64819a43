// What the address asks for and the elements of the page that the other
// modules share. page.canvas may be replaced once, by present.js, before
// anything listens to it.
//
// Address: index.html#PROGRAM starts PROGRAM; ?seed=N fixes the random seed;
// ?test steps the frame loop one frame at a time for the browser tests
// (window.castTest), ?bench records the time of every frame (window.castBench),
// ?present=2d or ?present=webgl2 chooses how frames are shown (see
// choosePresenter in present.js).

const params = new URLSearchParams(location.search);
export const fixedSeed = params.get("seed");
export const testMode = params.has("test");
export const benchMode = params.has("bench");
export const presentAs = params.get("present");  // "2d", "webgl2" or null: the page chooses

export const page = {
    list: document.getElementById("list"),
    player: document.getElementById("player"),
    stage: document.getElementById("stage"),
    canvas: document.getElementById("screen"),
    title: document.getElementById("title"),
    controlsHead: document.getElementById("controls-head"),
    controls: document.getElementById("controls"),
    status: document.getElementById("status"),
    messages: document.getElementById("messages"),
    mapTools: document.getElementById("map-tools"),
    mapFile: document.getElementById("map-file"),
    mapName: document.getElementById("map-name"),
};
