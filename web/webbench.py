"""Speed in the browser (webtest.py bench): each program runs 600 frames paced
by the browser's animation frames in headless Chromium, and the page records
when each frame starts and reaches its frame boundary. Prints one table row
per program: frames per second, mean and worst frame (drawing and presenting
included), how much of the mean went on presenting, castrun's mean frame over
the same input, their ratio, and whether the program holds 60 frames per
second with no frame of 16 ms."""
import os
import re
import subprocess
import tempfile

import webdriver
from webdriver import PROGRAMS, browser_at

FRAMES = 600
WARM_UP = 10  # frames left out while the page settles
# Input held through the run, so that each frame draws: bspcast redraws only
# when something moves; the mouse programs steer by the pointer.
INPUT = {"bspcast": ("LEFT", None), "voxelmouse": (None, (400, 300)),
         "voxelcave": (None, (400, 300))}


def native_ms(castrun, source, program, work):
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
    b.open(f"{url}?bench&seed=1{'&present=' + present if present else ''}#{program}")
    b.wait_for("castTest.pumps >= 1", what=f"{program} to start")
    key, mouse = INPUT.get(program, (None, None))
    if key:
        webdriver.key_event(b, "keyDown", webdriver.key_of(key), 0)
    if mouse:
        point = b.eval(f"castTest.pointFor({mouse[0]}, {mouse[1]})")
        b.send("Input.dispatchMouseEvent", type="mouseMoved", x=point["x"], y=point["y"],
               button="none", buttons=0)
    b.wait_for(f"castBench.wakes.length > {FRAMES + WARM_UP + 1}", seconds=120,
               what=f"{FRAMES} frames of {program}")
    entries, wakes, presents = b.eval("[castBench.entries, castBench.wakes, castBench.presents]")
    # Frame k runs from its wake to the next frame boundary; its presents are
    # those that start in that time.
    frames = range(WARM_UP, WARM_UP + FRAMES)
    work = [entries[k + 1] - wakes[k] for k in frames]
    first, last = wakes[WARM_UP], entries[WARM_UP + FRAMES]
    presenting = sum(end - start for start, end in presents if first <= start <= last)
    seconds = (entries[WARM_UP + FRAMES] - entries[WARM_UP]) / 1000
    return FRAMES / seconds, sum(work) / FRAMES, max(work), presenting / FRAMES


def run(site, castrun, source, programs, present=None):
    programs = programs or PROGRAMS
    with browser_at(site) as (b, url), tempfile.TemporaryDirectory() as work:
        b.open(f"{url}?{'present=' + present if present else ''}")
        print(f"Presenting with {b.eval('castTest.presenter')}:\n")
        print("| program | browser frames/s | browser ms/frame | worst ms | of which presenting ms "
              "| castrun ms/frame | browser / castrun | 60/s, worst < 16 ms |")
        print("|---|---|---|---|---|---|---|---|", flush=True)
        for program in programs:
            fps, mean, worst, presenting = browser_frames(b, url, program, present)
            native = native_ms(castrun, source, program, work)
            holds = "yes" if fps >= 59 and worst < 16 else "NO"
            print(f"| {program} | {fps:.1f} | {mean:.2f} | {worst:.2f} | {presenting:.2f} "
                  f"| {native:.3f} | {mean / native:.2f} | {holds} |", flush=True)
    return 0
