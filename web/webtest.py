#!/usr/bin/python3
"""Tests the web version in a real browser: headless Chromium, driven through
the DevTools protocol with real DOM input events.

  webtest.py pixels [--present 2d] SITE CASTRUN SOURCE PROGRAM SCRIPT...
      For each script: plays it in the page, one frame per step, and compares
      the canvas with what `castrun PROGRAM --seed 1 --script SCRIPT --png`
      shows, pixel for pixel (objectcast's text rows excepted). The page
      presents with WebGL2 (drawn in software here), or with --present 2d
      through a 2D canvas.
  webtest.py pixels-all SITE CASTRUN SOURCE
      pixels for every program with SOURCE/docs/PROGRAM.script and
      SOURCE/web/scripts/PROGRAM.script, then for blockcast and voxelcave with
      --present 2d, all in one browser.
  webtest.py page SITE CASTRUN SOURCE [--screenshots DIR]
      The list, the addresses, the buttons, bspcast's map chooser and its
      diagnostics, the keys that must not scroll; a screenshot per program.
  webtest.py offline SITE CASTRUN SOURCE
      The site as a web app: loads with no error, installable, plays with the
      server gone, takes a new build whole.
  webtest.py play SITE CASTRUN SOURCE [--screenshots DIR]
      A phone's screen with touch and a gamepad: the touch controls, the
      picture as the pointer, a gamepad's buttons and sticks, each ending on
      castrun's picture; nothing scrolls or zooms; nothing wider than 360 px.
  webtest.py bench [--present webgl2|2d] SITE CASTRUN SOURCE [PROGRAM...]
      Frames per second and the worst frame over 600 paced frames each, the
      page presenting as it chooses or as told.
  webtest.py touch-bench SITE CASTRUN SOURCE [PROGRAM...]
      Touch storms on a phone's screen: the test driver's time per touch
      input against the page's own handling of it, per program.

The page runs from a local HTTP server on a free port; Chromium gets a fresh
profile. Both end with the test.
"""
import os
import sys
import tempfile

import webbench
import weboffline
import webpage
import webplan
import webplay
from webdriver import (PROGRAMS, SEED, Player, browser_at, castrun_picture, differences, page_picture,
                       parse_script, start_program)

# Rows where the browser's glyphs may differ from the native font's: the help
# line, bottom edge on row 459, 24 pixels high.
TEXT_ROWS = {"objectcast": range(424, 468)}
# The programs also played through a 2D canvas, the page's fallback where the
# browser has no WebGL2: one drawn from a palette page, one from a true-colour one.
PIXELS_2D = ["blockcast", "voxelcave"]


def pixels(site, castrun, source, program, scripts, present="webgl2"):
    with browser_at(site) as (b, url), tempfile.TemporaryDirectory() as work:
        return pixels_in(b, url, work, castrun, source, program, scripts, present)


def pixels_all(site, castrun, source):
    """pixels for every program and both of its scripts, with WebGL2, then for
    blockcast and voxelcave with a 2D canvas, in one browser: a browser's start
    costs more CPU time than a program's two scripts."""
    runs = [(program, "webgl2") for program in PROGRAMS]
    runs += [(program, "2d") for program in PIXELS_2D]
    failures = 0
    with browser_at(site) as (b, url), tempfile.TemporaryDirectory() as work:
        for program, present in runs:
            scripts = [os.path.join(source, "docs", f"{program}.script"),
                       os.path.join(source, "web", "scripts", f"{program}.script")]
            failures += pixels_in(b, url, work, castrun, source, program, scripts, present)
    return failures


def pixels_in(b, url, work, castrun, source, program, scripts, present):
    failures = 0
    query = f"test&seed={SEED}&present={present}"
    for script in scripts:
        with open(script) as f:
            lines = parse_script(f.read())
        frames = sum(count for count, *_ in lines)
        start_program(b, url, program, query)
        presenter = b.eval("castTest.presenter")
        if presenter != present:
            print(f"FAIL {program}: the page presents with {presenter}, not {present}")
            failures += 1
            continue
        Player(b).play(lines)
        pumps = b.eval("castTest.pumps")
        expected, w, h = castrun_picture(castrun, source, program, script, work)
        got, gw, gh = page_picture(b)
        name = os.path.basename(script)
        if (gw, gh) != (w, h) or pumps != frames + 1:
            print(f"FAIL {program} {name} ({present}): page {gw}x{gh} after {pumps - 1} frames, "
                  f"castrun {w}x{h} after {frames}")
            failures += 1
            continue
        count, first = differences(expected, got, w, TEXT_ROWS.get(program, ()))
        if count:
            print(f"FAIL {program} {name} ({present}): {count} pixels differ, first at {first}")
            failures += 1
        else:
            print(f"ok   {program} {name}: {frames} frames, {w}x{h} equal to castrun "
                  f"({presenter})")
        if program in TEXT_ROWS:
            # Only the glyphs may differ there: the view under them may not.
            rows = TEXT_ROWS[program]
            band = len(rows) * w
            differing, _ = differences(expected[rows.start * w * 3:rows.stop * w * 3],
                                       got[rows.start * w * 3:rows.stop * w * 3], w)
            if differing > band // 10:
                print(f"FAIL {program} {name}: {differing} of {band} pixels of the text rows "
                      "differ, more than the glyphs cover")
                failures += 1
    return failures


def main():
    command = sys.argv[1]
    present = None
    if sys.argv[2:3] == ["--present"]:
        present = sys.argv[3]
        del sys.argv[2:4]
    # The site, castrun and the source folder: absolute, as castrun runs elsewhere.
    sys.argv[2:5] = [os.path.abspath(a) for a in sys.argv[2:5]]
    if command == "pixels-all":
        site, castrun, source = sys.argv[2:5]
        sys.exit(1 if pixels_all(site, castrun, source) else 0)
    if command == "pixels":
        site, castrun, source, program, *scripts = sys.argv[2:]
        sys.exit(1 if pixels(site, castrun, source, program, scripts, present or "webgl2") else 0)
    if command == "page":
        site, castrun, source, *rest = sys.argv[2:]
        shots = rest[1] if rest[:1] == ["--screenshots"] else None
        sys.exit(1 if webpage.run(site, castrun, source, shots, [webplan.wide]) else 0)
    if command == "offline":
        site, castrun, source = sys.argv[2:5]
        sys.exit(1 if weboffline.run(site, castrun, source) else 0)
    if command == "play":
        site, castrun, source, *rest = sys.argv[2:]
        shots = rest[1] if rest[:1] == ["--screenshots"] else None
        sys.exit(1 if webplay.run(site, castrun, source, shots, [webplan.phone]) else 0)
    if command == "bench":
        site, castrun, source, *programs = sys.argv[2:]
        sys.exit(1 if webbench.run(site, castrun, source, programs, present) else 0)
    if command == "touch-bench":
        site, castrun, source, *programs = sys.argv[2:]
        sys.exit(1 if webbench.touch(site, programs) else 0)
    raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
