"""Speed in the browser (webtest.py bench): each program runs 600 frames paced
by the browser's animation frames in headless Chromium, and the page records
the parts of each frame. Prints one table row per program: frames per
second, the page's frame and where it goes (the page's hooks, into the
WebAssembly, the WebAssembly's own work, presenting, out of it again), the
calls between script and WebAssembly, castrun's frame over the same input
and the ratios, and whether the program holds 60 frames per second with no
frame of 16 ms. Touch storms too (webtest.py touch-bench): see touch()."""
import json
import os
import random
import re
import statistics
import subprocess
import tempfile
import time

import webdriver
from webdriver import PROGRAMS, browser_at

FRAMES = 600
WARM_UP = 10  # frames left out while the page settles
# Input held through the run, so that each frame draws: bspcast redraws only
# when something moves; the mouse programs steer by the pointer.
INPUT = {"bspcast": ("LEFT", None), "voxelmouse": (None, (400, 300)),
         "voxelcave": (None, (400, 300))}


def native_ms(castrun, source, program, work):
    """castrun's mean frame over the same input, the best of three runs."""
    return min(native_run(castrun, source, program, work) for _ in range(3))


def native_run(castrun, source, program, work):
    key, mouse = INPUT.get(program, (None, None))
    script = os.path.join(work, program + ".script")
    with open(script, "w") as f:
        if mouse:
            f.write(f"1 mouse={mouse[0]},{mouse[1]},0\n")
        f.write(f"{FRAMES + WARM_UP} {key.capitalize() if key else ''}\n")
    cwd = os.path.join(source, "bspcast") if program == "bspcast" else work
    out = subprocess.run([castrun, program, "--bench", "--script", script], cwd=cwd,
                         capture_output=True, text=True, check=True).stdout
    return float(re.search(r"([0-9.]+) ms/frame mean", out).group(1))


def browser_frames(b, url, program, present):
    """The page's frames of program: frames per second, and the mean of each
    part of a frame (ms), the worst frame, the calls between the page's
    script and the WebAssembly per frame."""
    b.open(f"{url}?bench&seed=1{'&present=' + present if present else ''}#{program}")
    b.wait_for("castTest.pumps >= 1", what=f"{program} to start")
    key, mouse = INPUT.get(program, (None, None))
    if key:
        webdriver.key_event(b, "keyDown", webdriver.key_of(key), 0)
    if mouse:
        point = b.eval(f"castTest.pointFor({mouse[0]}, {mouse[1]})")
        b.send("Input.dispatchMouseEvent", type="mouseMoved", x=point["x"], y=point["y"],
               button="none", buttons=0)
    b.wait_for(f"castBench.sleeps.length > {FRAMES + WARM_UP + 1}", seconds=120,
               what=f"{FRAMES} frames of {program}")
    bench = b.eval("castBench")
    entries, wakes, presents = bench["entries"], bench["wakes"], bench["presents"]
    # Frame k wakes at wakes[k] and reaches its boundary at entries[k + 1],
    # which brings when the program resumed and left; its stack unwound, the
    # page has the thread back at sleeps[k].
    parts = {name: [] for name in ("hooks", "rewind", "wasm", "presenting", "leaving", "frame",
                                   "work")}
    calls = 0
    for k in range(WARM_UP, WARM_UP + FRAMES):
        resumed, leaving = bench["resumed"][k + 1], bench["leaving"][k + 1]
        shown = [end - start for start, end in presents if resumed <= start <= leaving]
        parts["hooks"].append(bench["hooks"][k] - wakes[k])
        parts["rewind"].append(resumed - bench["hooks"][k])
        parts["presenting"].append(sum(shown))
        parts["wasm"].append(leaving - resumed - sum(shown))
        parts["leaving"].append(bench["sleeps"][k] - leaving)
        parts["frame"].append(bench["sleeps"][k] - wakes[k])
        parts["work"].append(bench["sleeps"][k] - wakes[k] - sum(shown))
        # Woken, and the boundary with its two clock reads; each present
        # with its clock read.
        calls += 4 + 2 * len(shown)
    seconds = (entries[WARM_UP + FRAMES] - entries[WARM_UP]) / 1000
    # Medians: a busy machine now and then takes the CPU from a frame, which
    # moves a mean by far more than the page's own work does.
    means = {name: statistics.median(values) for name, values in parts.items()}
    worst = max(parts["frame"])
    return FRAMES / seconds, means, worst, calls / FRAMES


def run(site, castrun, source, programs, present=None):
    """One row a program. The page's frame runs from its animation frame to
    the page having the thread back, split into: the page's hooks before
    the program runs (the gamepads), winding the program's stack back
    (Asyncify) into its frame, the WebAssembly's own work (its frame without
    presenting), presenting (converting and showing the picture), leaving at
    the frame boundary and unwinding the stack. The page's work is the frame
    without presenting; castrun's is its frame, which presents nothing. The
    calls between script and WebAssembly are those of a frame: waking it,
    each present, the frame boundary, and the clock reads that time them."""
    programs = programs or PROGRAMS
    with browser_at(site) as (b, url), tempfile.TemporaryDirectory() as work:
        b.open(f"{url}?{'present=' + present if present else ''}")
        print(f"Presenting with {b.eval('castTest.presenter')}; ms per frame, the page's the "
              f"medians of {FRAMES} frames, castrun's the best mean of three runs:\n")
        print("| program | frames/s | page frame | worst | hooks | into wasm | wasm's own "
              "| presenting | out of wasm | calls script<->wasm | castrun | page work "
              "| page work / castrun "
              "| wasm's own / castrun | 60/s, worst < 16 ms |")
        print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|", flush=True)
        for program in programs:
            fps, ms, worst, calls = browser_frames(b, url, program, present)
            native = native_ms(castrun, source, program, work)
            holds = "yes" if fps >= 59 and worst < 16 else "NO"
            page_work = ms["work"]
            print(f"| {program} | {fps:.1f} | {ms['frame']:.3f} | {worst:.2f} | {ms['hooks']:.3f} "
                  f"| {ms['rewind']:.3f} | {ms['wasm']:.3f} | {ms['presenting']:.3f} "
                  f"| {ms['leaving']:.3f} | {calls:.1f} | {native:.3f} | {page_work:.3f} "
                  f"| {page_work / native:.2f} "
                  f"| {ms['wasm'] / native:.2f} | {holds} |", flush=True)
    return 0


# --- touch storms ---

# Each DOM event a touch brings is timed inside the page, from the first
# listener (the window's, capturing) to the last (the window's, bubbling).
TOUCH_TIMING = """(() => {
    window.touchTimes = [];
    const kinds = ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'gotpointercapture',
                   'lostpointercapture', 'touchstart', 'touchmove', 'touchend', 'touchcancel'];
    const began = new WeakMap();
    for (const kind of kinds) {
        addEventListener(kind, (e) => began.set(e, performance.now()), { capture: true, passive: true });
        addEventListener(kind, (e) => {
            const t = began.get(e);
            if (t !== undefined) touchTimes.push([e.timeStamp, performance.now() - t, e.type]);
        }, { passive: true });
    }
    return true;
})()"""
# The machine's own noise, taken over frames as the events are: the worst of
# as many timings of nothing, and the median and worst of as many timings of
# a fixed piece of work about as long as an event's handling (a loop of
# arithmetic that asks the browser for nothing). On a busy machine the page
# is descheduled now and then, and whatever is being timed then takes a
# millisecond or more: the longer it runs, the likelier.
NOISE = """(async () => {
    const nothing = [], work = [];
    let sum = 0;
    while (work.length < %d) {
        for (let i = 0; i < 30; ++i) { const t = performance.now(); nothing.push(performance.now() - t); }
        for (let i = 0; i < 5; ++i) {
            const t = performance.now();
            for (let k = 0; k < 20000; ++k) sum = (sum + k * k) | 0;
            work.push(performance.now() - t);
        }
        await new Promise((done) => requestAnimationFrame(done));
    }
    work.sort((a, b) => a - b);
    return [Math.max(...nothing), work[work.length >> 1], work[work.length - 1], sum];
})()"""
TOUCH_EVENTS = 602
TOUCH_WARM_UP = 20  # inputs sent before the timing starts: the page's first calls are compiled then
TOUCH_PROGRAMS = ["blockcast", "objectcast", "voxelmouse", "voxelcave"]


def percentile(values, fraction):
    values = sorted(values)
    return values[min(len(values) - 1, int(fraction * len(values)))]


def end_trace(b):
    """The browser's trace events since Tracing.start, once it has sent them all."""
    b.send("Tracing.end")
    events, done = [], False
    while not done:
        message = json.loads(b.ws.recv())
        if message.get("method") == "Tracing.dataCollected":
            events += message["params"]["value"]
        done = message.get("method") == "Tracing.tracingComplete"
    for message in b.events:  # those that came with the answer to Tracing.end
        if message.get("method") == "Tracing.dataCollected":
            events += message["params"]["value"]
    b.events = [m for m in b.events if not m.get("method", "").startswith("Tracing.")]
    return events


def dispatch_cpu(events):
    """The renderer's CPU time (ms) in each touch or pointer DOM event, as the
    browser's trace times it: the time its thread ran, whoever else ran
    between, so unlike a clock read in the page it leaves out the times the
    machine gave the CPU to others."""
    return [e["tdur"] / 1000 for e in events
            if e.get("name") == "EventDispatch" and e.get("ph") == "X" and "tdur" in e
            and re.match(r"(pointer|touch|gotpointer|lostpointer)", e["args"]["data"]["type"])]


def timed_in_trace(events, times):
    """The trace's wall and CPU time (ms) of each DOM event the page timed,
    in the page's order: the trace's dispatches of the kinds the page times,
    in the order they began, are those events (checked by their kinds); None
    where they do not line up."""
    kinds = {kind for _, _, kind in times}
    dispatches = sorted((e for e in events
                         if e.get("name") == "EventDispatch" and e.get("ph") == "X"
                         and "tdur" in e and e["args"]["data"]["type"] in kinds),
                        key=lambda e: e["ts"])
    if [e["args"]["data"]["type"] for e in dispatches] != [kind for _, _, kind in times]:
        return None
    return [(e["dur"] / 1000, e["tdur"] / 1000) for e in dispatches]


def touch_storm(b, program, seed):
    """TOUCH_EVENTS touch inputs over the program's play area (its pad, its
    buttons, its picture; one finger, now and then a second), each sent and
    its answer awaited as a test driver does. Returns the driver's time per
    input (ms), the frames the page ran per second meanwhile, and the page's
    handling time of each DOM event and of each input (ms)."""
    rnd = random.Random(seed)
    # Every control but the one that ends the program (Esc).
    targets = b.eval("[...document.querySelectorAll('#pad button, #touch-keys button, #screen')]"
                     ".filter((e) => e.textContent !== 'Esc')"
                     ".map((e) => { const r = e.getBoundingClientRect();"
                     " return [r.left, r.top, r.width, r.height]; })")
    fingers = {}
    next_id = [0]

    def send(kind, points):
        b.send("Input.dispatchTouchEvent", type=kind,
               touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in points.items()])

    def one():
        if not fingers or (len(fingers) < 2 and rnd.random() < 0.08):
            left, top, width, height = rnd.choice(targets)
            next_id[0] += 1
            fingers[next_id[0]] = (left + rnd.uniform(0.2, 0.8) * width,
                                   top + rnd.uniform(0.2, 0.8) * height)
            send("touchStart", fingers)
        elif rnd.random() < 0.12:
            lifted = rnd.choice(list(fingers))
            send("touchEnd", {lifted: fingers.pop(lifted)})
        else:
            for i, (x, y) in fingers.items():
                fingers[i] = (x + rnd.uniform(-12, 12), y + rnd.uniform(-12, 12))
            send("touchMove", fingers)

    for _ in range(TOUCH_WARM_UP):
        one()
    b.eval("touchTimes.length = 0; true")
    b.send("Tracing.start", categories="devtools.timeline", transferMode="ReportEvents")
    pumps = b.eval("castTest.pumps")
    dispatch = []
    began = time.perf_counter()
    for _ in range(TOUCH_EVENTS):
        t = time.perf_counter()
        one()
        dispatch.append((time.perf_counter() - t) * 1000)
    seconds = time.perf_counter() - began
    if fingers:
        b.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    fps = (b.eval("castTest.pumps") - pumps) / seconds
    trace = end_trace(b)
    cpu = dispatch_cpu(trace)
    times = b.eval("touchTimes")
    traced = timed_in_trace(trace, times)
    per_input = {}
    for stamp, ms, _ in times:
        per_input[stamp] = per_input.get(stamp, 0) + ms
    # The five slowest on the page's clock, each with the trace's CPU time.
    slowest = sorted(range(len(times)), key=lambda i: -times[i][1])[:5]
    worst = [(times[i][2], times[i][1], traced[i][1] if traced else None) for i in slowest]
    noise = b.eval(NOISE % len(times))[:3]
    return dispatch, fps, [ms for _, ms, _ in times], list(per_input.values()), worst, noise, cpu


def touch(site, programs):
    """Touch storms on a phone's screen (360 x 740, touch), the programs
    running at their pace: one table row per program. The driver's time
    is each input's round trip through the DevTools protocol, which answers
    once the page has taken the input in (a touch move with the next
    animation frame); the page's is its own handling of the input's DOM
    events, read on the page's clock (which counts the times a busy machine
    gives the CPU to others) and as the CPU time the browser's trace gives
    each event (which does not, tracing adding a little of its own). Passes
    where the CPU time's median is at most 0.2 ms and its worst at most 1 ms.
    """
    programs = programs or TOUCH_PROGRAMS
    failures = 0
    with browser_at(site) as (b, url):
        b.send("Emulation.setDeviceMetricsOverride", width=360, height=740, deviceScaleFactor=2,
               mobile=True)
        b.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.open(f"{url}?seed=1")
        b.eval(TOUCH_TIMING)
        print(f"{TOUCH_EVENTS} touch inputs a program, after {TOUCH_WARM_UP} not timed; "
              "times in ms.\n")
        print("| program | driver per input: median | worst | all inputs s | page frames/s "
              "| page per DOM event: median | p99 | worst | page per input: median | worst "
              "| worst of timing nothing | a fixed piece of work: median | worst "
              "| CPU per DOM event: median | p99 | worst | CPU ≤ 0.2 median, ≤ 1 worst |")
        print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|", flush=True)
        slowest = []
        for n, program in enumerate(programs):
            # Through the address: a page loaded anew gets no more protocol touches.
            b.eval(f"location.hash = '#{program}'; true")
            b.wait_for(f"castTest.pumps >= 30 && document.title.endsWith('{program}')",
                       what=f"{program} to run")
            dispatch, fps, events, inputs, worst, noise, cpu = touch_storm(b, program, n + 1)
            ok = statistics.median(cpu) <= 0.2 and max(cpu) <= 1
            failures += not ok
            print(f"| {program} | {statistics.median(dispatch):.1f} | {max(dispatch):.1f} "
                  f"| {sum(dispatch) / 1000:.1f} | {fps:.1f} | {statistics.median(events):.3f} "
                  f"| {percentile(events, 0.99):.3f} | {max(events):.3f} "
                  f"| {statistics.median(inputs):.3f} | {max(inputs):.3f} "
                  f"| {noise[0]:.3f} | {noise[1]:.3f} | {noise[2]:.3f} "
                  f"| {statistics.median(cpu):.3f} | {percentile(cpu, 0.99):.3f} "
                  f"| {max(cpu):.3f} | {'yes' if ok else 'NO'} |", flush=True)
            slowest.append(f"{program}: " + ", ".join(
                f"{kind} {ms:.2f}" + (f" (CPU {used:.2f})" if used is not None else "")
                for kind, ms, used in worst))
            b.eval("location.hash = '#'; true")
        print("\nThe slowest DOM events on the page's clock (ms), each with its CPU time in the "
              "trace (where the page's events and the trace's line up):\n" + "\n".join(slowest))
    return failures
