// The run: one program at a time in the canvas, started from the compiled
// module shared by every run, and the side of the window layer that only a
// page can do (showing a frame, yielding to the browser, drawing glyphs).
// createCast comes from castweb.js, which Emscripten writes.

import { fitCanvas } from "./layout.js";
import { castBench, frames } from "./meters.js";
import { benchMode, fixedSeed, page, testMode } from "./page.js";
import { presenter } from "./present.js";

let wasm = null;            // the compiled module, shared by every run
const startHooks = [];      // called with a run's module once it is ready
const frameHooks = [];      // called just before each frame of the program runs
const endHooks = [];        // called when the run on screen ends
let planHook = null;        // shows the plan the program drew (plan.js)
export let current = null;  // the run on screen: { name, module, ended }
export let userMap = null;  // { name, bytes } of a map the user opened for bspcast

// The map bspcast starts on: one the user opened, or null for the castle.
export function setUserMap(map) {
    userMap = map;
}

// No program on screen (the list is shown); a run still going never wakes again.
export function stopRun() {
    current = null;
}

// f(module, name) once a program's module is ready: its controls can be read.
export function onStart(f) {
    startHooks.push(f);
}

// f() just before each frame of the program runs: input read once a frame.
export function onFrame(f) {
    frameHooks.push(f);
}

// f() when the program on screen ends by itself (its Esc, say).
export function onEnd(f) {
    endHooks.push(f);
}

// f(heap, rgba, size) shows the plan the program presents with its page.
export function onPlan(f) {
    planHook = f;
}

function beforeFrame() {
    for (const f of frameHooks) f();
}

// The running program's module, or null when none runs.
export function module() {
    return current && current.module && !current.ended ? current.module : null;
}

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
    const live = () => current === run;
    return {
        open(title, width, height, trueColour) {
            page.canvas.width = width;
            page.canvas.height = height;
            document.title = title + " - " + run.name;
            fitCanvas();
            return presenter.open(width, height, trueColour);
        },
        close() {
            run.ended = true;
            if (live()) for (const f of endHooks) f();
            setStatus(run.name + " has ended. Restart it, or choose another program.");
        },
        present(heap, pixels, stride, palette, started) {
            if (!live()) return;
            presenter.present(heap, pixels, stride, palette);
            if (benchMode) castBench.presented(started, performance.now());
        },
        presentPlan(heap, rgba, width, height) {
            if (live() && planHook) planHook(heap, rgba, width, height);
        },
        // resumed and leaving: when the program's frame began after its last
        // wake and when it left for this one (its own clock, the page's).
        nextFrame(wakeUp, resumed, leaving) {
            if (!live()) return;
            frames.pumps += 1;
            if (testMode) {
                frames.resume = () => {
                    beforeFrame();
                    wakeUp();
                };
                return;
            }
            if (benchMode) castBench.enter(performance.now(), resumed, leaving);
            requestAnimationFrame(() => {
                if (!live()) return;
                if (!benchMode) {
                    beforeFrame();
                    wakeUp();
                    return;
                }
                castBench.wake(performance.now());
                beforeFrame();
                castBench.hooked(performance.now());
                wakeUp();
                castBench.slept(performance.now());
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

export function start(name) {
    const run = { name, module: null, ended: false };
    current = run;
    page.messages.textContent = "";
    page.messages.hidden = true;
    setStatus("");
    frames.pumps = 0;
    frames.resume = null;
    if (benchMode) castBench.reset();
    // The program, the seed ("" for the clock's) and the user's map: bspcast
    // reads it under the name it was chosen by, so its messages name that file.
    const map = name === "bspcast" ? userMap : null;
    const args = [name, fixedSeed ?? ""];
    if (map !== null) args.push(map.name);
    createCast({
        arguments: args,
        castPage: windowFor(run),
        print: (line) => { if (current === run) addMessage(line); },
        printErr: (line) => { if (current === run) addMessage(line); },
        preRun: [(module) => {
            if (map === null) return;
            module.FS.mkdir("/user");
            module.FS.writeFile("/user/" + map.name, map.bytes);
        }],
        instantiateWasm(imports, receive) {
            compiledModule()
                .then((compiled) => WebAssembly.instantiate(compiled, imports))
                .then((instance) => receive(instance))
                .catch(showLoadProblem);
            return {};
        },
    }).then((module) => {
        run.module = module;
        if (current === run) for (const f of startHooks) f(module, name);
    }, showLoadProblem);
    page.canvas.focus();
}

function showLoadProblem(error) {
    setStatus("The programs could not be loaded (" + error + "). A browser that does not read " +
              "files from file:// needs a web server: ./run.sh web starts one.");
}

export function setStatus(text) {
    page.status.textContent = text;
    page.status.hidden = text === "";
}

// Says why a map the user chose is not used, in place of any earlier messages.
export function showMapProblem(text) {
    page.messages.textContent = text + "\n";
    page.messages.hidden = false;
}

export function addMessage(line) {
    page.messages.textContent += line + "\n";
    page.messages.hidden = false;
}
