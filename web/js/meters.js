// What the run loop counts and times, for the browser tests (?test) and the
// benchmark (?bench): a leaf that run.js fills in and hooks.js reads out, so
// that the page's own run loop needs nothing of the test hooks.

// The frame loop: pumps is the calls of pump_events so far (with ?test the
// program waits in the last), resume wakes the program for one frame.
export const frames = {
    pumps: 0,
    resume: null,
};

// Frame times, on the page's clock, which the program reads too. A frame
// wakes (wakes) at an animation frame; the page's hooks run (hooked); the
// program's stack is wound back and it carries on (resumed, its own time),
// draws and presents (presents: [start, end] each), and leaves at its next
// frame boundary (leaving), reaching the page (entries); its stack unwound,
// the page has the thread back (slept). work is from wake to entry,
// interval the time between entries.
export const castBench = {
    entries: [], wakes: [], presents: [], hooks: [], resumed: [], leaving: [], sleeps: [],
    reset() {
        for (const list of ["entries", "wakes", "presents", "hooks", "resumed", "leaving", "sleeps"]) {
            castBench[list] = [];
        }
    },
    enter(t, resumed, leaving) {
        castBench.entries.push(t);
        castBench.resumed.push(resumed);
        castBench.leaving.push(leaving);
    },
    wake(t) { castBench.wakes.push(t); },
    hooked(t) { castBench.hooks.push(t); },
    slept(t) { castBench.sleeps.push(t); },
    presented(start, end) { castBench.presents.push([start, end]); },
};
