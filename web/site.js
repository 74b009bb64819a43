// The page around the nine programs: the list, one program at a time in a
// canvas, its input, and the side of the window layer that only a page can
// do (showing a frame, yielding to the browser, drawing glyphs).
//
// Address: index.html#PROGRAM starts PROGRAM; ?seed=N fixes the random seed;
// ?test steps the frame loop one frame at a time for the browser tests
// (window.castTest), ?bench records the time of every frame (window.castBench),
// ?present=2d or ?present=webgl2 chooses how frames are shown (see
// choosePresenter).
"use strict";

const params = new URLSearchParams(location.search);
const fixedSeed = params.get("seed");
const testMode = params.has("test");
const benchMode = params.has("bench");
const presentAs = params.get("present");  // "2d", "webgl2" or null: the page chooses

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

// --- presenting: the shown page on the canvas ---
//
// A presenter shows a frame of the program's pages on page.canvas, the
// canvas being as many pixels as the program's window (CSS scales it, pixel
// for pixel). open(width, height, trueColour) says whether it takes the page
// as it lies in memory; present(heap, pixels, stride, palette) shows a frame:
// from byte `pixels` of heap, rows `stride` pixels apart, either the page
// itself (a byte per pixel, or 0xBBGGRR words) with the palette's 768 bytes
// R, G, B at `palette` when it changed (else 0), or RGBA bytes made by the
// program. redraw() draws the last frame again, for whatever reads the canvas
// (its picture is kept only until the browser has shown it).

// WebGL2: the page goes to a texture as it is and the GPU looks its colours
// up in the palette, pixel for pixel (texelFetch: no filtering, no scaling).
// Null where the browser has no WebGL2.
function glPresenter(canvas) {
    const gl = canvas.getContext("webgl2", {
        alpha: false, antialias: false, depth: false, stencil: false,
        preserveDrawingBuffer: false, powerPreference: "low-power",
    });
    if (!gl) return null;
    const vertexShader = `#version 300 es
        // One triangle over the whole viewport: (-1, -1), (3, -1), (-1, 3).
        void main() {
            gl_Position = vec4(float((gl_VertexID & 1) << 2) - 1.0,
                               float((gl_VertexID & 2) << 1) - 1.0, 0.0, 1.0);
        }`;
    const fragmentHead = `#version 300 es
        precision highp float;
        precision highp int;
        uniform int bottom;  // the page's last row: its rows run down, the GPU's up
        out vec4 colour;
        ivec2 pixel() { return ivec2(int(gl_FragCoord.x), bottom - int(gl_FragCoord.y)); }
        `;
    const paletteShader = fragmentHead + `
        uniform highp usampler2D page;
        uniform highp sampler2D palette;
        void main() {
            uint index = texelFetch(page, pixel(), 0).r;
            colour = vec4(texelFetch(palette, ivec2(int(index), 0), 0).rgb, 1.0);
        }`;
    const trueColourShader = fragmentHead + `
        uniform highp sampler2D page;
        void main() { colour = vec4(texelFetch(page, pixel(), 0).rgb, 1.0); }`;

    const paletteBytes = new Uint8Array(768);  // the palette last received
    let programs = null, vertices = null, paletteTexture = null, pageTexture = null;
    let width = 0, height = 0, trueColour = false, shown = false;

    function compile(fragment) {
        const program = gl.createProgram();
        for (const [kind, source] of [[gl.VERTEX_SHADER, vertexShader], [gl.FRAGMENT_SHADER, fragment]]) {
            const shader = gl.createShader(kind);
            gl.shaderSource(shader, source);
            gl.compileShader(shader);
            gl.attachShader(program, shader);
        }
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
            throw new Error("WebGL2 shader: " + gl.getProgramInfoLog(program));
        }
        gl.useProgram(program);
        gl.uniform1i(gl.getUniformLocation(program, "page"), 0);
        const palette = gl.getUniformLocation(program, "palette");
        if (palette !== null) gl.uniform1i(palette, 1);
        return { program, bottom: gl.getUniformLocation(program, "bottom") };
    }

    function texture(unit, internalFormat, w, h) {
        const t = gl.createTexture();
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.bindTexture(gl.TEXTURE_2D, t);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texStorage2D(gl.TEXTURE_2D, 1, internalFormat, w, h);
        gl.activeTexture(gl.TEXTURE0);
        return t;
    }

    function uploadPalette() {
        gl.activeTexture(gl.TEXTURE1);
        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 0);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGB, gl.UNSIGNED_BYTE, paletteBytes);
        gl.activeTexture(gl.TEXTURE0);
    }

    // The page's texture and the shader for a window of this size and kind.
    function usePage() {
        if (pageTexture !== null) gl.deleteTexture(pageTexture);
        pageTexture = texture(0, trueColour ? gl.RGBA8 : gl.R8UI, width, height);
        const p = trueColour ? programs.trueColour : programs.palette;
        gl.useProgram(p.program);
        gl.uniform1i(p.bottom, height - 1);
        gl.viewport(0, 0, width, height);
        shown = false;
    }

    // Everything the GPU holds, made again after a lost context comes back.
    function setUp() {
        programs = { palette: compile(paletteShader), trueColour: compile(trueColourShader) };
        vertices = gl.createVertexArray();  // no attributes: the shader makes its corners
        gl.bindVertexArray(vertices);
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
        paletteTexture = texture(1, gl.RGB8, 256, 1);
        uploadPalette();
        pageTexture = null;
        if (width > 0) usePage();
    }

    function draw() {
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    try {
        setUp();
    } catch (error) {
        console.warn(String(error));
        return null;
    }
    canvas.addEventListener("webglcontextlost", (e) => e.preventDefault());
    // The next frame shows again: the page comes with every frame, the
    // palette is the copy kept here.
    canvas.addEventListener("webglcontextrestored", setUp);

    return {
        kind: "webgl2",
        open(w, h, colours) {
            width = w;
            height = h;
            trueColour = colours;
            if (!gl.isContextLost()) usePage();
            return true;
        },
        present(heap, pixels, stride, palette) {
            if (palette !== 0) {
                for (let i = 0; i < 768; ++i) paletteBytes[i] = heap[palette + i];
                uploadPalette();
            }
            gl.pixelStorei(gl.UNPACK_ROW_LENGTH, stride);
            if (trueColour) {  // 0xBBGGRR words: the bytes R, G, B and an unused one
                gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE,
                                 heap, pixels);
            } else {
                gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RED_INTEGER,
                                 gl.UNSIGNED_BYTE, heap, pixels);
            }
            draw();
            shown = true;
        },
        redraw() {
            if (shown) draw();
        },
    };
}

// A 2D canvas: the program converts the page to RGBA bytes, put as they are.
function canvas2dPresenter(canvas) {
    const context = canvas.getContext("2d", { alpha: false });
    let image = null, width = 0, height = 0;
    return {
        kind: "2d",
        open(w, h) {
            width = w;
            height = h;
            image = null;
            return false;
        },
        present(heap, pixels) {
            // A view of the program's memory, made again only when the memory grew.
            if (image === null || image.data.buffer !== heap.buffer || image.data.byteOffset !== pixels) {
                image = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, width * height * 4),
                                      width, height);
            }
            context.putImageData(image, 0, 0);
        },
        redraw() {},
    };
}

// WebGL2 where a GPU draws it. A WebGL2 drawn in software (SwiftShader,
// llvmpipe: Chromium's headless one here) costs several times the CPU of a 2D
// canvas for the same frame, so there the 2D canvas shows it; ?present=webgl2
// asks for WebGL2 all the same, ?present=2d for the 2D canvas everywhere.
function choosePresenter() {
    if (presentAs !== "2d" && (presentAs === "webgl2" || !softwareWebGL())) {
        const gl = glPresenter(page.canvas);
        if (gl) return gl;
        if (page.canvas.getContext("webgl2")) {  // WebGL2 came but would not draw:
            const fresh = page.canvas.cloneNode(false);  // a canvas has one kind of context
            page.canvas.replaceWith(fresh);
            page.canvas = fresh;
        }
    }
    return canvas2dPresenter(page.canvas);
}

// Whether the browser's WebGL2 is drawn by the CPU, asked of a canvas of its own.
function softwareWebGL() {
    const gl = document.createElement("canvas").getContext("webgl2");
    if (!gl) return false;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    const lose = gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return /SwiftShader|llvmpipe|softpipe|software/i.test(renderer);
}
const presenter = choosePresenter();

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
            setStatus(run.name + " has ended. Restart it, or choose another program.");
        },
        present(heap, pixels, stride, palette, started) {
            if (!live()) return;
            presenter.present(heap, pixels, stride, palette);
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
    presenter.redraw();  // in this task: the canvas's picture may be gone since it was shown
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
    presenter: presenter.kind,  // "webgl2" or "2d"
    // What the canvas shows, as base64 RGB bytes row by row: read as any
    // image is, drawn on a 2D canvas of its own.
    picture() {
        const w = page.canvas.width, h = page.canvas.height;
        const copy = document.createElement("canvas");
        copy.width = w;
        copy.height = h;
        const c = copy.getContext("2d", { alpha: false, willReadFrequently: true });
        presenter.redraw();
        c.drawImage(page.canvas, 0, 0);
        const data = c.getImageData(0, 0, w, h).data;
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
// A newer build of the site, cached on an earlier visit, takes over first.
import("./offline.js").then((offline) => offline.whenCurrent()).then(route);
