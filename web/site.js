// The page around the nine programs: the list, one program at a time in a
// canvas, its input, and the side of the window layer that only a page can
// do (showing a frame, yielding to the browser, drawing glyphs).
//
// Address: index.html#PROGRAM starts PROGRAM; ?seed=N fixes the random seed;
// ?test steps the frame loop one frame at a time for the browser tests
// (window.castTest), ?bench records the time of every frame (window.castBench).
"use strict";

const params = new URLSearchParams(location.search);
const fixedSeed = params.get("seed");
const testMode = params.has("test");
const benchMode = params.has("bench");

// --- keys: the codes the programs see (graphics/window.h) ---

// Arrows, Space, Esc, Shift, Ctrl and the digit row by physical position.
const physicalKeys = {
    ArrowUp: 0x26, ArrowDown: 0x28, ArrowLeft: 0x25, ArrowRight: 0x27, Space: 0x20,
    Escape: 0x1b, ShiftLeft: 0x10, ShiftRight: 0x10, ControlLeft: 0x11, ControlRight: 0x11,
    Enter: 0x0d, NumpadEnter: 0x0d, Backspace: 0x08, Tab: 0x09,
};
// A special key queues 0 and then this code.
const extendedCodes = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
};
const controlCodes = { Escape: 27, Enter: 13, NumpadEnter: 13, Backspace: 8, Tab: 9 };

// The virtual-key code of a key event, 0 for none: letters by the letter the
// layout types, falling back to the position where it types no Latin letter.
function virtualKey(e) {
    if (e.code in physicalKeys) return physicalKeys[e.code];
    const digit = /^Digit([0-9])$/.exec(e.code);
    if (digit) return digit[1].charCodeAt(0);
    if (/^[a-zA-Z]$/.test(e.key)) return e.key.toUpperCase().charCodeAt(0);
    const letter = /^Key([A-Z])$/.exec(e.code);
    return letter ? letter[1].charCodeAt(0) : 0;
}

// The byte a printable key types, or -1 (beyond Latin-1 there is no byte).
function typedByte(e) {
    if (e.ctrlKey || e.altKey || e.metaKey || e.key.length !== 1) return -1;
    const code = e.key.charCodeAt(0);
    return code < 256 ? code : -1;
}

// --- the running program ---

const page = {
    list: document.getElementById("list"),
    player: document.getElementById("player"),
    stage: document.getElementById("stage"),
    canvas: document.getElementById("screen"),
    title: document.getElementById("title"),
    controls: document.getElementById("controls"),
    status: document.getElementById("status"),
    messages: document.getElementById("messages"),
    mapTools: document.getElementById("map-tools"),
    mapFile: document.getElementById("map-file"),
    mapName: document.getElementById("map-name"),
};
const context = page.canvas.getContext("2d", { alpha: false });

let wasm = null;     // the compiled module, shared by every run
let current = null;  // the run on screen: { name, module, ended }
let userMap = null;  // { name, text } of a map the user opened for bspcast
let savedCount = 0;

function compiledModule() {
    if (!wasm) {
        wasm = fetch("castweb.wasm")
            .then((r) => {
                if (!r.ok) throw new Error("castweb.wasm: " + r.status);
                return r.arrayBuffer();
            })
            .then((bytes) => WebAssembly.compile(bytes));
    }
    return wasm;
}

// The side of the window layer for one run; once another run starts, this
// one never wakes again and is dropped.
function windowFor(run) {
    let image = null, imageBuffer = null;
    const live = () => current === run;
    return {
        open(title, width, height) {
            page.canvas.width = width;
            page.canvas.height = height;
            document.title = title + " - " + run.name;
            fitCanvas();
        },
        close() {
            run.ended = true;
            setStatus(run.name + " has ended. Restart it, or choose another program.");
        },
        present(heap, pixels, width, height, started) {
            if (!live()) return;
            if (image === null || imageBuffer !== heap.buffer) {  // memory grew: a new view
                imageBuffer = heap.buffer;
                image = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, width * height * 4),
                                      width, height);
            }
            context.putImageData(image, 0, 0);
            if (benchMode) castBench.presented(started, performance.now());
        },
        nextFrame(wakeUp) {
            if (!live()) return;
            castTest.pumps += 1;
            if (testMode) {
                castTest.resume = wakeUp;
                return;
            }
            if (benchMode) castBench.enter(performance.now());
            requestAnimationFrame(() => {
                if (!live()) return;
                if (benchMode) castBench.wake(performance.now());
                wakeUp();
            });
        },
        waitKey(wakeUp) {
            if (!live()) return;
            if (testMode) setTimeout(wakeUp, 4); else requestAnimationFrame(wakeUp);
        },
        rasteriseGlyphs(heap8, heap32, height, cell, pad, first, count, coverage, advance, metrics) {
            const glyphs = document.createElement("canvas");
            glyphs.width = glyphs.height = cell;
            const g = glyphs.getContext("2d", { willReadFrequently: true });
            g.font = height + 'px "Liberation Sans", Arial, Helvetica, sans-serif';
            g.fillStyle = "#fff";
            const m = g.measureText("Hg");
            const ascender = Math.round(m.fontBoundingBoxAscent ?? 0.905 * height);
            const descender = Math.round(m.fontBoundingBoxDescent ?? 0.212 * height);
            heap32[metrics >> 2] = ascender;
            heap32[(metrics >> 2) + 1] = descender;
            for (let i = 0; i < count; ++i) {
                const ch = String.fromCharCode(first + i);
                g.clearRect(0, 0, cell, cell);
                g.fillText(ch, pad, pad + ascender);
                const data = g.getImageData(0, 0, cell, cell).data;
                const base = coverage + i * cell * cell;
                for (let p = 0; p < cell * cell; ++p) heap8[base + p] = data[4 * p + 3];
                heap32[(advance >> 2) + i] = Math.round(g.measureText(ch).width);
            }
        },
    };
}

function start(name) {
    const run = { name, module: null, ended: false };
    current = run;
    page.messages.textContent = "";
    setStatus("");
    castTest.pumps = 0;
    castTest.resume = null;
    if (benchMode) castBench.reset();
    const args = fixedSeed !== null ? [name, fixedSeed] : [name];
    const map = name === "bspcast" ? userMap : null;
    createCast({
        arguments: args,
        castPage: windowFor(run),
        print: (line) => { if (current === run) addMessage(line); },
        printErr: (line) => { if (current === run) addMessage(line); },
        preRun: [(module) => {
            if (map === null) return;
            module.FS.mkdir("/user");
            module.FS.writeFile("/user/bigcastl.txt", map.text);
        }],
        instantiateWasm(imports, receive) {
            compiledModule()
                .then((compiled) => WebAssembly.instantiate(compiled, imports))
                .then((instance) => receive(instance))
                .catch(showLoadProblem);
            return {};
        },
    }).then((module) => { run.module = module; }, showLoadProblem);
    page.canvas.focus();
}

function showLoadProblem(error) {
    setStatus("The programs could not be loaded (" + error + "). A browser that does not read " +
              "files from file:// needs a web server: ./run.sh web starts one.");
}

function setStatus(text) {
    page.status.textContent = text;
    page.status.hidden = text === "";
}

function addMessage(line) {
    page.messages.textContent += line + "\n";
    page.messages.hidden = false;
}

// --- input: DOM events to the running program ---

function module() {
    return current && current.module && !current.ended ? current.module : null;
}

const downCodes = new Map();  // physical key -> the code its press held

function playing() {
    return !page.player.hidden && !(document.activeElement instanceof HTMLInputElement);
}

window.addEventListener("keydown", (e) => {
    const m = module();
    if (!playing() || m === null) return;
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

// A point of the page in the program's own pixels, through the canvas's scaling.
function programPoint(clientX, clientY) {
    const r = page.canvas.getBoundingClientRect();
    const x = Math.floor((clientX - r.left) * page.canvas.width / r.width);
    const y = Math.floor((clientY - r.top) * page.canvas.height / r.height);
    if (x < 0 || y < 0 || x >= page.canvas.width || y >= page.canvas.height) return null;
    return { x, y };
}

function mouseEvent(e) {
    const m = module();
    if (m === null) return;
    const p = programPoint(e.clientX, e.clientY);
    if (p === null) return;
    m._cast_mouse(p.x, p.y, (e.buttons & 7) | (e.shiftKey ? 8 : 0) | (e.ctrlKey ? 16 : 0));
}
page.canvas.addEventListener("mousemove", mouseEvent);
page.canvas.addEventListener("mousedown", (e) => {
    e.preventDefault();  // no text selection, no middle-button scrolling
    page.canvas.focus();
    mouseEvent(e);
});
page.canvas.addEventListener("mouseup", mouseEvent);
page.canvas.addEventListener("contextmenu", (e) => e.preventDefault());

// --- layout: the canvas keeps its aspect and fills the stage ---

function fitCanvas() {
    const w = page.canvas.width, h = page.canvas.height;
    const box = page.stage.getBoundingClientRect();
    const room = document.fullscreenElement === page.stage
        ? { w: box.width, h: box.height }
        : { w: box.width, h: Math.max(200, window.innerHeight - box.top - 16) };
    const scale = Math.min(room.w / w, room.h / h);
    page.canvas.style.width = Math.floor(w * scale) + "px";
    page.canvas.style.height = Math.floor(h * scale) + "px";
}
window.addEventListener("resize", fitCanvas);
document.addEventListener("fullscreenchange", fitCanvas);

// --- buttons ---

function button(id, action) {
    document.getElementById(id).addEventListener("click", (e) => {
        action();
        e.currentTarget.blur();  // keys go back to the program
        page.canvas.focus();
    });
}

button("fullscreen", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else page.stage.requestFullscreen().catch(() => {});
});

// Saves what the canvas shows as PROGRAM-NNN.png.
button("save", () => {
    if (!current) return;
    savedCount += 1;
    const name = current.name + "-" + String(savedCount).padStart(3, "0") + ".png";
    page.canvas.toBlob((blob) => {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
});

button("restart", () => { if (current) start(current.name); });

// --- bspcast's map: the castle, or one the user opens or drops ---

function useMap(file) {
    file.text().then((text) => {
        userMap = { name: file.name, text };
        showMapName();
        if (current && current.name === "bspcast") start("bspcast");
    });
}

function showMapName() {
    page.mapName.textContent = userMap ? userMap.name : "the castle (bigcastl.txt)";
}

page.mapFile.addEventListener("change", () => {
    if (page.mapFile.files.length > 0) useMap(page.mapFile.files[0]);
    page.mapFile.value = "";
    page.canvas.focus();
});
button("castle", () => {
    userMap = null;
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

// --- the list and the addresses ---

function buildList() {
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

function showControls(p) {
    page.controls.textContent = "";
    for (const [key, action] of p.controls) {
        const row = page.controls.insertRow();
        row.insertCell().textContent = key;
        row.insertCell().textContent = action;
    }
}

function route() {
    const p = castPrograms.find((q) => "#" + q.name === location.hash);
    if (!p) {
        current = null;
        page.player.hidden = true;
        page.list.hidden = false;
        document.title = "Ray casting, nine ways";
        if (document.fullscreenElement) document.exitFullscreen();
        return;
    }
    page.list.hidden = true;
    page.player.hidden = false;
    page.title.textContent = p.name + ": \u201c" + p.title + "\u201d";
    page.mapTools.hidden = p.name !== "bspcast";
    showControls(p);
    start(p.name);
}

// --- hooks for the browser tests and the benchmark ---

const castTest = {
    pumps: 0,      // calls of pump_events so far; with ?test the program waits in the last
    resume: null,  // wakes the program for one frame
    // Runs exactly one frame: the input of the events dispatched meanwhile,
    // up to the program's next frame boundary. Returns the pumps so far.
    step() {
        const wakeUp = castTest.resume;
        castTest.resume = null;
        if (wakeUp) wakeUp();
        return castTest.pumps;
    },
    // A page point (CSS pixels) that the page maps to program pixel (x, y).
    pointFor(x, y) {
        const r = page.canvas.getBoundingClientRect();
        const sx = r.width / page.canvas.width, sy = r.height / page.canvas.height;
        for (const dx of [0.5, 0.25, 0.75, 0, 0.9]) {
            for (const dy of [0.5, 0.25, 0.75, 0, 0.9]) {
                const cx = Math.round(r.left + (x + dx) * sx), cy = Math.round(r.top + (y + dy) * sy);
                const p = programPoint(cx, cy);
                if (p && p.x === x && p.y === y) return { x: cx, y: cy };
            }
        }
        return null;
    },
    // What the canvas shows, as base64 RGB bytes row by row.
    picture() {
        const data = context.getImageData(0, 0, page.canvas.width, page.canvas.height).data;
        const chunks = [];
        for (let i = 0; i < data.length; i += 4 * 4096) {
            let s = "";
            for (let j = i; j < Math.min(data.length, i + 4 * 4096); j += 4) {
                s += String.fromCharCode(data[j], data[j + 1], data[j + 2]);
            }
            chunks.push(s);
        }
        return btoa(chunks.join(""));
    },
};

// Frame times: work is the time from waking to the next frame boundary
// (drawing and presenting), interval the time between boundaries.
const castBench = {
    entries: [], wakes: [], presents: [],
    reset() { castBench.entries = []; castBench.wakes = []; castBench.presents = []; },
    enter(t) { castBench.entries.push(t); },
    wake(t) { castBench.wakes.push(t); },
    presented(start, end) { castBench.presents.push([start, end]); },
};

window.castTest = castTest;
window.castBench = castBench;
window.addEventListener("hashchange", route);
buildList();
showMapName();
route();
