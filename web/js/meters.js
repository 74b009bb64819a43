// What the run loop counts and times, for the browser tests (?test) and the
// benchmark (?bench): a leaf that run.js fills in and hooks.js reads out, so
// that the page's own run loop needs nothing of the test hooks.

// The frame loop: pumps is the calls of pump_events so far (with ?test the
// program waits in the last), resume wakes the program for one frame.
export const frames = {
    pumps: 0,
    resume: null,
};

// Frame times: work is the time from waking to the next frame boundary
// (drawing and presenting), interval the time between boundaries.
export const castBench = {
    entries: [], wakes: [], presents: [],
    reset() { castBench.entries = []; castBench.wakes = []; castBench.presents = []; },
    enter(t) { castBench.entries.push(t); },
    wake(t) { castBench.wakes.push(t); },
    presented(start, end) { castBench.presents.push([start, end]); },
};
