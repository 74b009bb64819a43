// Gamepads through the browser's Gamepad API (standard mapping): the
// running program's own mapping (padLayout in controls.js) turns the
// buttons into its keys and mouse buttons; the d-pad and the left stick are
// the arrows, Start shows the controls, and the right stick moves the
// pointer of a program that reads it.
//
// The pads are read once a frame, just before the program's frame runs, so
// a button held is a key held for exactly those frames. A pad plugged in
// while a program runs is read from the next frame; one unplugged lets go of
// every key it held (the window layer counts each holder of a key, so one
// the keyboard or a touch control still holds stays held).

// The standard mapping's d-pad.
const dpad = { up: 12, down: 13, left: 14, right: 15 };
// The left stick stands for the d-pad past half its travel.
const stickAsArrow = 0.5;
// The right stick: nothing within 0.15 of the middle; beyond, the pointer
// moves in proportion to the deflection, a full one crossing the picture's
// width in a second of frames.
const deadZone = 0.15, framesAcross = 60;

// target: key(code, down), type(key), mouse(x, y, buttons), pointer() the
// pointer's last program pixel or null, size() the picture's { width, height }.
// everyFrame: read the pads every frame even before the browser has shown
// one (the tests supply theirs without telling).
export function gamepads({ target, showControls, everyFrame }) {
    let layout = null;
    // A browser shows the page no gamepad before one is used there
    // (gamepadconnected): until then a frame has nothing to read.
    let padShown = everyFrame;
    window.addEventListener("gamepadconnected", () => { padShown = true; });
    const pads = new Map();  // gamepad index -> { held: Set of codes, pressed: Set of inputs, buttons }

    // The buttons pressed, by number, the left stick's arrows as the d-pad's.
    function pressedInputs(g) {
        const pressed = new Set();
        g.buttons.forEach((b, number) => { if (b && (b.pressed || b.value > 0.5)) pressed.add(number); });
        const [x = 0, y = 0] = g.axes;
        if (y < -stickAsArrow) pressed.add(dpad.up);
        if (y > stickAsArrow) pressed.add(dpad.down);
        if (x < -stickAsArrow) pressed.add(dpad.left);
        if (x > stickAsArrow) pressed.add(dpad.right);
        return pressed;
    }

    function letGo(state) {
        for (const code of state.held) target.key(code, false);
        state.held.clear();
        if (state.buttons !== 0) {
            state.buttons = 0;
            const at = target.pointer();
            if (at !== null) target.mouse(at.x, at.y, 0);
        }
    }

    function readPad(g, state) {
        const pressed = pressedInputs(g);
        const held = new Set();
        let buttons = 0;
        for (const input of pressed) {
            const bound = layout.inputs.get(input);
            const fresh = !state.pressed.has(input);
            if (input === layout.start && fresh) showControls();
            if (bound === undefined) continue;
            if (bound.kind === "held") held.add(bound.code);
            else if (bound.kind === "mouse_button") buttons |= bound.code;
            else if (bound.kind === "typed" && fresh) {
                target.type(bound.code >= 0x100 ? { special: bound.code - 0x100 } : { byte: bound.code });
            }
        }
        for (const code of state.held) if (!held.has(code)) target.key(code, false);
        for (const code of held) if (!state.held.has(code)) target.key(code, true);
        state.held = held;
        state.pressed = pressed;

        let moved = false;
        let at = target.pointer();
        if (layout.pointer) {
            const [, , x = 0, y = 0] = g.axes;
            if (Math.hypot(x, y) > deadZone) {
                const { width, height } = target.size();
                const from = at ?? { x: width / 2, y: height / 2 };
                at = {
                    x: Math.min(width - 1, Math.max(0, Math.round(from.x + x * width / framesAcross))),
                    y: Math.min(height - 1, Math.max(0, Math.round(from.y + y * width / framesAcross))),
                };
                moved = true;
            }
        }
        if (moved || buttons !== state.buttons) {
            if (at === null) {
                const { width, height } = target.size();
                at = { x: Math.floor(width / 2), y: Math.floor(height / 2) };
            }
            state.buttons = buttons;
            target.mouse(at.x, at.y, buttons);
        }
    }

    return {
        // A program's mapping, or null when none runs.
        use(mapping) {
            for (const state of pads.values()) letGo(state);
            pads.clear();
            layout = mapping;
            if (!padShown && navigator.getGamepads) padShown = [...navigator.getGamepads()].some((g) => g);
        },
        // Once a frame, before the program's frame runs.
        poll() {
            if (layout === null || !padShown || !navigator.getGamepads) return;
            const seen = new Set();
            for (const g of navigator.getGamepads()) {
                if (!g || !g.connected) continue;
                seen.add(g.index);
                if (!pads.has(g.index)) pads.set(g.index, { held: new Set(), pressed: new Set(), buttons: 0 });
                readPad(g, pads.get(g.index));
            }
            for (const [index, state] of pads) {
                if (!seen.has(index)) {
                    letGo(state);
                    pads.delete(index);
                }
            }
        },
    };
}
