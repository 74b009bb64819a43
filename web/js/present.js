// Presenting: the shown page on the canvas.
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

import { page, presentAs } from "./page.js";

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
// Chosen once, before anything listens to the canvas: choosing may replace it.
export const presenter = choosePresenter();

