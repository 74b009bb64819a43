// The codes the programs see for keys (graphics/window.h).

// Arrows, Space, Esc, Shift, Ctrl and the digit row by physical position.
export const physicalKeys = {
    ArrowUp: 0x26, ArrowDown: 0x28, ArrowLeft: 0x25, ArrowRight: 0x27, Space: 0x20,
    Escape: 0x1b, ShiftLeft: 0x10, ShiftRight: 0x10, ControlLeft: 0x11, ControlRight: 0x11,
    Enter: 0x0d, NumpadEnter: 0x0d, Backspace: 0x08, Tab: 0x09,
};
// A special key queues 0 and then this code.
export const extendedCodes = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
};
export const controlCodes = { Escape: 27, Enter: 13, NumpadEnter: 13, Backspace: 8, Tab: 9 };

// The virtual-key code of a key event, 0 for none: letters by the letter the
// layout types, falling back to the position where it types no Latin letter.
export function virtualKey(e) {
    if (e.code in physicalKeys) return physicalKeys[e.code];
    const digit = /^Digit([0-9])$/.exec(e.code);
    if (digit) return digit[1].charCodeAt(0);
    if (/^[a-zA-Z]$/.test(e.key)) return e.key.toUpperCase().charCodeAt(0);
    const letter = /^Key([A-Z])$/.exec(e.code);
    return letter ? letter[1].charCodeAt(0) : 0;
}

// The byte a printable key types, or -1 (beyond Latin-1 there is no byte).
export function typedByte(e) {
    if (e.ctrlKey || e.altKey || e.metaKey || e.key.length !== 1) return -1;
    const code = e.key.charCodeAt(0);
    return code < 256 ? code : -1;
}

