"""The plan on the page (F3, the Plan buttons), cases that webtest.py hands
to the page's and the phone's tests (webpage.py, webplay.py) to run in their
browsers: it shows, equals castrun's --plan picture for the same run and
settings outside its texts, its keys are the page's and never the program's,
and it lies beside the picture on a wide screen and under the touch controls
on a phone's."""
import base64
import os
import subprocess

from webdriver import (SEED, Fingers, Player, castrun_picture, centre, click, differences,
                       key_event, key_of, page_picture, parse_script, png_rgb, program_point,
                       start_program, switch)

QUERY = f"test&seed={SEED}"
F3 = ("F3", "F3", 114, "")


def press(b, fields):
    key_event(b, "keyDown", fields, 0)
    key_event(b, "keyUp", fields, 0)


def plan_state(b):
    return b.eval("(() => { const p = castTest.plan(); delete p.picture; return p; })()")


def write(work, name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def castrun_plan(castrun, source, program, script, every, probe, work, zoom=0, whole=False):
    """castrun's --plan picture of the script's end as RGB bytes, its width
    and height, or None where castrun says the program draws no plan."""
    png = os.path.join(work, "plan.png")
    cwd = os.path.join(source, "bspcast") if program == "bspcast" else work
    done = subprocess.run([castrun, program, "--seed", str(SEED), "--script", script, "--plan",
                           png, "--every", str(every), "--probe", str(probe), "--zoom", str(zoom)]
                          + (["--whole"] if whole else []), cwd=cwd,
                          capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return png_rgb(png)


def outside_texts(expected, got, width, height, boxes, margin):
    """Pixels that differ outside the plan's text boxes, each widened by
    `margin` pixels on every side: the page's glyphs are the browser's, a
    text a little wider or narrower than the native one, so a label's
    backing box too. (count, first)"""
    masked_a, masked_b = bytearray(expected), bytearray(got)
    for x1, y1, x2, y2 in boxes:
        for y in range(max(0, y1 - margin), min(height, y2 + margin + 1)):
            lo, hi = max(0, x1 - margin), min(width, x2 + margin + 1)
            if lo < hi:
                masked_a[3 * (y * width + lo):3 * (y * width + hi)] = bytes(3 * (hi - lo))
                masked_b[3 * (y * width + lo):3 * (y * width + hi)] = bytes(3 * (hi - lo))
    return differences(bytes(masked_a), bytes(masked_b), width)


def same_plan(b, castrun, source, program, script, work, checks):
    """The page's plan and picture against castrun's for the script played,
    with the page's --every and --probe."""
    state = b.eval("castTest.plan()")
    picture = base64.b64decode(state.pop("picture"))
    expected, w, _ = castrun_picture(castrun, source, program, script, work)
    count, first = differences(expected, page_picture(b)[0], w)
    checks.check(count == 0, f"{program}: the plan's keys never reached the program: its picture "
                 f"is castrun's without them ({count} pixels differ, first {first})")
    plan = castrun_plan(castrun, source, program, script, state["every"], state["probe"], work,
                        state["zoom"], state["whole"])
    if not checks.check(plan is not None and state["drawn"],
                        f"{program}: the page and castrun both draw its plan"):
        return
    rgb, width, height = plan
    margin = 2
    count, first = outside_texts(rgb, picture, width, height, state["boxes"], margin)

    covered = sum((x2 - x1 + 1 + 2 * margin) * (y2 - y1 + 1 + 2 * margin)
                  for x1, y1, x2, y2 in state["boxes"])
    checks.check((state["width"], state["height"]) == (width, height) and count == 0 and
                 state["boxes"] and not state["cut"],
                 f"{program}: the page's plan ({state['width']} x {state['height']} px, every "
                 f"{state['every']}, probe {state['probe']}, zoom {state['zoom']}"
                 f"{', whole' if state['whole'] else ''}) is castrun's --plan pixel for pixel "
                 f"outside its {len(state['boxes'])} text boxes (about {covered} px, list "
                 f"{'cut' if state['cut'] else 'whole'}) ({count} differ, first {first})")


def wide(b, url, castrun, source, checks, work):
    """A desktop's screen: F3, the keys, castrun's plan, the plan beside the picture."""
    start_program(b, url, "blockcast", QUERY)
    player = Player(b)
    player.play(parse_script("6 Left\n"))
    hidden = plan_state(b)
    press(b, F3)
    shown = plan_state(b)
    checks.check(not hidden["shown"] and shown["shown"] and
                 not b.eval("document.getElementById('plan-panel').hidden"),
                 "blockcast: F3 shows the plan")
    press(b, key_of("]"))  # every 8 -> 4
    for key in ".." + ",":  # the probe: the middle column, one right, back
        press(b, key_of(key))
    moved = plan_state(b)
    marked = b.eval(
        "(() => { const m = document.getElementById('probe-mark');"
        " const c = document.getElementById('screen').getBoundingClientRect();"
        " const r = m.getBoundingClientRect(); const s = c.width / 640;"
        " return [!m.hidden, Math.abs(r.left - (c.left + 320 * s)) <= 1,"
        " Math.abs(r.width - 2 * s) <= 1, Math.abs(r.top - c.top) <= 1]; })()")
    checks.check(all(marked), f"blockcast: the probe's column 160 is marked over the "
                 f"picture's top edge, at picture x 320, two pixels wide ({marked})")
    checks.check((moved["every"], moved["probe"]) == (4, 160),
                 f"blockcast: ] halves the rays' spacing, , and . move the probe "
                 f"(every {moved['every']}, probe {moved['probe']})")
    player.play(parse_script("3 Up\n"))
    same_plan(b, castrun, source, "blockcast",
              write(work, "plan.script", "6 Left\n3 Up\n"), work, checks)
    # The map's frame: - and = zoom it, 9 frames the whole world, 0 goes
    # back; the wheel over the plan zooms it too. As castrun's --zoom and
    # --whole draw it, a frame later.
    framing = []
    for key in "==-9=":
        press(b, key_of(key))
        state = plan_state(b)
        framing.append((state["zoom"], state["whole"]))
    player.play(parse_script("1\n"))
    same_plan(b, castrun, source, "blockcast",
              write(work, "plan.script", "6 Left\n3 Up\n1\n"), work, checks)
    press(b, key_of("0"))
    state = plan_state(b)
    framing.append((state["zoom"], state["whole"]))
    at = b.eval("(() => { const p = document.getElementById('plan').getBoundingClientRect();"
                " return [p.left + p.width / 3, p.top + p.height / 2]; })()")
    b.send("Input.dispatchMouseEvent", type="mouseWheel", x=at[0], y=at[1], deltaX=0,
           deltaY=-100)
    b.eval("castTest.step(); true")
    state = plan_state(b)
    framing.append((state["zoom"], state["whole"]))
    checks.check(framing == [(1, False), (2, False), (1, False), (0, True), (1, True),
                             (0, False), (1, False)],
                 f"blockcast: = - 9 0 and the wheel over the plan frame its map ({framing})")
    press(b, key_of("0"))
    beside = b.eval(
        "(() => { const c = document.getElementById('screen').getBoundingClientRect();"
        " const p = document.getElementById('plan').getBoundingClientRect();"
        " return [p.left >= c.right, Math.abs(p.top - c.top), Math.abs(p.height - c.height),"
        " p.right <= innerWidth]; })()")
    checks.check(beside[0] and beside[1] <= 1 and beside[2] <= 1 and beside[3],
                 f"1280 px wide: the plan lies beside the picture, as high ({beside})")
    # The pointer over the picture chooses the probe's column (a program
    # pixel that a page point reaches: the picture is scaled down here, and
    # some of its rows and columns fall between the page's pixels).
    x, y = next((x, y) for y in range(200, 216) for x in range(101, 121)
                if b.eval(f"castTest.pointFor({x}, {y})"))
    point = b.eval(f"castTest.pointFor({x}, {y})")
    b.send("Input.dispatchMouseEvent", type="mouseMoved", button="none", buttons=0, x=0, y=0)
    b.send("Input.dispatchMouseEvent", type="mouseMoved", button="none", buttons=0,
           x=point["x"], y=point["y"])
    probe = plan_state(b)["probe"]
    checks.check(probe == x * 320 // 640,
                 f"blockcast: the pointer over picture x {x} probes column {x * 320 // 640} "
                 f"({probe})")
    # A click on the map picks the column whose ray passes nearest: the
    # map's centre lies 3 cells ahead of the viewer, along its heading, the
    # middle column's ray; a click in the side panel picks nothing.
    def click_plan(px, py):
        at = b.eval("(() => { const p = document.getElementById('plan');"
                    " const r = p.getBoundingClientRect(); const s = r.width / p.width;"
                    f" return [r.left + {px} * s, r.top + {py} * s]; }})()")
        for kind in ("mousePressed", "mouseReleased"):
            b.send("Input.dispatchMouseEvent", type=kind, x=at[0], y=at[1], button="left",
                   buttons=1 if kind == "mousePressed" else 0, clickCount=1)
        b.eval("castTest.step(); true")
        return plan_state(b)["probe"]
    before = plan_state(b)["probe"]
    in_panel = click_plan(600.5, 300.5)
    picked = click_plan(240.5, 240.5)
    checks.check(in_panel == before and 158 <= picked <= 161,
                 f"blockcast: a click at the map's centre picks a middle column ({picked}), "
                 f"one in the side panel nothing ({before} -> {in_panel})")
    click(b, "#plan-toggle")
    checks.check(not plan_state(b)["shown"] and
                 b.eval("document.getElementById('plan-panel').hidden"),
                 "the Plan button hides the plan")

    # polycast reads typed keys: with the plan shown it never sees [ ] , .
    # (its q comes next in its queue); a program without a plan says so.
    start_program(b, url, "polycast", QUERY)
    player = Player(b)
    player.play(parse_script("2\n"))
    press(b, F3)
    for key in "[],.":
        press(b, key_of(key))
    player.play(parse_script("1 type=q\n2\n"))
    script = write(work, "poly.script", "2\n1 type=q\n2\n")
    if plan_state(b)["columns"] > 0:
        same_plan(b, castrun, source, "polycast", script, work, checks)
    else:
        expected, w, _ = castrun_picture(castrun, source, "polycast", script, work)
        count, _ = differences(expected, page_picture(b)[0], w)
        says = b.eval("document.getElementById('plan-none').textContent")
        checks.check(count == 0 and says == "polycast draws no plan yet." and
                     castrun_plan(castrun, source, "polycast", script, 8, -1, work) is None,
                     f"polycast: its queue never sees [ ] , . while the plan shows "
                     f"({count} pixels differ); its panel says {says!r}, as castrun does")

    # voxelmouse ends on any typed key: not on the plan's, but on them once hidden.
    start_program(b, url, "voxelmouse", QUERY)
    press(b, F3)
    press(b, key_of("."))
    press(b, key_of("["))
    b.eval("castTest.step(); castTest.step(); true")
    running = b.eval("document.getElementById('status').hidden")
    press(b, F3)
    press(b, key_of(","))
    b.eval("castTest.step(); castTest.step(); true")
    ended = b.wait_for("!document.getElementById('status').hidden", seconds=5,
                       what="voxelmouse to end on , with the plan hidden")
    checks.check(running and ended, "voxelmouse: . and [ with the plan shown do not end it; "
                 ", with the plan hidden does, as before")


def phone(b, checks):
    """A phone's screen: the touch controls' Plan button; the plan under the
    touch controls, within the screen's width."""
    switch(b, "blockcast")
    fingers = Fingers(b)
    fingers.press("tap", centre(b, "#touch-plan"))
    fingers.lift("tap")
    b.eval("castTest.step(); true")
    under = b.eval(
        "(() => { const t = document.getElementById('touch').getBoundingClientRect();"
        " const p = document.getElementById('plan').getBoundingClientRect();"
        " const s = document.getElementById('stage').getBoundingClientRect();"
        " return [!document.getElementById('plan-panel').hidden, p.top >= t.bottom - 0.5,"
        " p.right <= innerWidth + 0.5, Math.abs(p.width - s.width) <= 1,"
        " document.documentElement.scrollWidth <= innerWidth,"
        " 14 * p.height / document.getElementById('plan').height >= 12]; })()")
    # The plan's buttons among the touch controls: the probe and the zoom
    # without a keyboard; the help under the plan names them, not keys.
    shown_keys = not b.eval("document.getElementById('touch-plan-keys').hidden")
    for selector in ('#touch-plan-keys [data-plan="."]', '#touch-plan-keys [data-plan="="]'):
        fingers.press("tap", centre(b, selector))
        fingers.lift("tap")
    b.eval("castTest.step(); true")
    state = plan_state(b)
    hint = b.eval("document.getElementById('plan-keys').textContent")
    checks.check(shown_keys and (state["probe"], state["zoom"]) == (160, 1) and
                 "buttons" in hint and "F3" not in hint,
                 f"360 px wide: the plan's buttons show with it, probe > puts the probe in the "
                 f"middle and zoom + zooms the map (probe {state['probe']}, zoom {state['zoom']}, "
                 f"buttons shown {shown_keys}; help: {hint})")
    # A finger on the picture chooses the probe's column.
    fingers.press("tap", program_point(b, 480, 240))
    fingers.lift("tap")
    probe = plan_state(b)["probe"]
    fingers.press("tap", centre(b, "#touch-plan"))
    fingers.lift("tap")
    hidden = b.eval("document.getElementById('plan-panel').hidden")
    checks.check(all(under) and hidden, f"360 px wide: the touch controls' Plan button shows the "
                 f"plan under them, as wide as the stage, within the screen, its texts at least 12 CSS "
                 f"pixels high, and hides it ({under})")
    checks.check(probe == 240, f"a finger on picture x 480 probes column 240 ({probe})")
