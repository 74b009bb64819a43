// The buttons beside the canvas: Fullscreen, Save PNG and Restart.

import { page } from "./page.js";
import { presenter } from "./present.js";
import { current, start } from "./run.js";

let savedCount = 0;

// A button that does action and gives the keys back to the program.
export function button(id, action) {
    document.getElementById(id).addEventListener("click", (e) => {
        action();
        e.currentTarget.blur();  // keys go back to the program
        page.canvas.focus();
    });
}

export function listenToButtons() {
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
}
