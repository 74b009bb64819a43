// The running program's controls as the program itself gives them: each row
// of its controls table and the inputs the row binds, each with its gamepad
// button and its touch control, as the program's own mapping makes them.
// The touch controls (touch.js) and the gamepad (gamepad.js) are drawn from
// this alone.

export const arrowCodes = { up: 0x26, down: 0x28, left: 0x25, right: 0x27 };

// The program's table as the program gives it (JSON): { rows: [{ input,
// action, pad }], bindings: [{ row, kind, code, label, touch, pad, button }],
// start }, kind being "held", "typed", "mouse_button" or "pointer", touch the
// touch control ("pad_up", "button", "picture", "" for none), pad the gamepad
// input ("right_stick" for the pointer, "" for none) and button its number in
// the standard mapping (-1 for none), start the number of Start.
// Null where the module gives none.
export function readControls(m) {
    if (typeof m._cast_controls !== "function") return null;
    const text = m._cast_controls(0);
    return text === 0 ? null : JSON.parse(m.UTF8ToString(text));
}

// The touch controls: the pad's arrows, a button for each other key (held or
// typed), and what a touch on the picture means: the pointer, and the mouse
// buttons in the order the table gives them.
export function touchLayout(table) {
    const arrows = [], keys = [], buttons = [];
    let pointer = false;
    for (const b of table.bindings) {
        const action = table.rows[b.row].action;
        if (b.touch.startsWith("pad_")) {
            arrows.push(b.code);
        } else if (b.touch === "button" && b.kind === "held") {
            keys.push({ label: b.label, action, code: b.code });
        } else if (b.touch === "button" && b.kind === "typed") {
            const typed = b.code >= 0x100 ? { special: b.code - 0x100 } : { byte: b.code };
            keys.push({ label: b.label, action, typed });
        } else if (b.touch === "picture" && b.kind === "pointer") {
            pointer = true;
        } else if (b.touch === "picture" && b.kind === "mouse_button") {
            for (let bit = 1; bit <= 4; bit <<= 1) {
                if ((b.code & bit) && !buttons.includes(bit)) buttons.push(bit);
            }
        }
    }
    return { arrows, keys, pointer, buttons };
}

// The gamepad: button number (standard mapping) -> what it drives ({ kind,
// code }), the number of Start, and whether the right stick moves the pointer.
export function padLayout(table) {
    const inputs = new Map();
    let pointer = false;
    for (const b of table.bindings) {
        if (b.pad === "right_stick") pointer = true;
        else if (b.button >= 0 && !inputs.has(b.button)) inputs.set(b.button, { kind: b.kind, code: b.code });
    }
    return { inputs, start: table.start, pointer };
}
