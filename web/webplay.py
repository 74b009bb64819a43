"""Playing with the input a person has at hand (webtest.py play): a phone's
screen with touch (Chromium's touch emulation, real touch events through
the DevTools protocol) and a gamepad supplied to the page in test mode. Each
case plays into the page one frame per step and must end on castrun's
picture for the same input, pixel for pixel; the page must not scroll, zoom
or need sideways scrolling on a 360 pixel wide screen. Where play happens
touches neither scroll nor zoom the page, with a phone's emulation or
without, and leave no error; elsewhere the page zooms. The touch controls
let go when the program ends; the page's layout holds still as a program
loads."""
import base64
import json
import os
import random
import tempfile

from webdriver import (PHONE, PROGRAMS, Browser, Checks, Fingers, Server, castrun_picture, centre,
                       click, differences, key_event, key_of, page_picture, phone, program_point,
                       start_program, switch)

# Rows where the browser's glyphs may differ from the native font's.
TEXT_ROWS = {"objectcast": range(424, 468)}
QUERY = "test&seed=1"


def steps(b, n):
    for _ in range(n):
        b.eval("castTest.step()")


def same_as_castrun(b, castrun, source, program, script, work, checks, what):
    path = os.path.join(work, "case.script")
    with open(path, "w") as f:
        f.write(script)
    expected, w, h = castrun_picture(castrun, source, program, path, work)
    got = page_picture(b)[0]
    frames = sum(int(line.split()[0]) for line in script.splitlines() if line.strip())
    pumps = b.eval("castTest.pumps")
    # objectcast's help line is drawn by the browser's glyphs.
    count, first = differences(expected, got, w, TEXT_ROWS.get(program, ()))
    same = count == 0
    if not same:
        what += f" [{count} pixels differ, first {first}]"
    checks.check(same and pumps == frames + 1,
                 f"{program}: {what} ends on castrun's picture for {script.strip()!r}"
                 + ("" if same else " (pictures differ)")
                 + ("" if pumps == frames + 1 else f" ({pumps - 1} frames, not {frames})"))


def no_sideways(b):
    return b.eval("document.documentElement.scrollWidth <= innerWidth")


# --- the cases ---


def layout(b, url, checks, shots):
    b.open(url + "?" + QUERY)
    heights = b.eval("[...document.querySelectorAll('#programs a')]"
                     ".map(a => a.getBoundingClientRect().height)")
    checks.check(no_sideways(b) and len(heights) == 9 and min(heights) >= 44,
                 f"360 px wide: the list needs no sideways scrolling, each link at least 44 px "
                 f"tall (lowest {min(heights):.0f})")
    wide = []
    for program in PROGRAMS:
        switch(b, program)
        ok = no_sideways(b) and b.eval(
            "(() => { const c = document.getElementById('screen').getBoundingClientRect();"
            " const t = document.getElementById('touch');"
            " return c.right <= innerWidth + 0.5 && !t.hidden &&"
            " t.getBoundingClientRect().top >= c.bottom - 0.5 &&"
            " t.querySelectorAll('button').length > 0; })()")
        if not ok:
            wide.append(program)
        if shots and program == "voxelcave":
            b.eval("castTest.step(); castTest.step(); true")
            shot = b.send("Page.captureScreenshot", format="png")
            with open(os.path.join(shots, "phone-" + program + ".png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
    checks.check(not wide, "360 px wide, portrait: every program's picture fits the width, "
                 "the touch controls under it, no sideways scrolling"
                 + (f" (not {', '.join(wide)})" if wide else ""))


def pad_and_buttons(b, url, castrun, source, work, checks):
    switch(b, "blockcast")
    fingers = Fingers(b)
    fingers.press("thumb", centre(b, "#pad [data-dir='up']"))
    steps(b, 20)
    fingers.lift("thumb")
    same_as_castrun(b, castrun, source, "blockcast", "20 Up\n", work, checks,
                    "the pad's Up held for 20 frames")

    # Two controls at once, and the pad's corner holding two arrows.
    switch(b, "blockcast")
    fingers = Fingers(b)
    fingers.press("thumb", centre(b, "#pad [data-dir='up']"))
    steps(b, 6)
    fingers.press("finger", centre(b, "#touch-keys button[data-code='88']"))  # X
    steps(b, 5)
    fingers.lift("finger")
    r = b.eval("(() => { const r = document.getElementById('pad').getBoundingClientRect();"
               " return [r.left + 4, r.top + 4]; })()")
    fingers.move("thumb", r)  # the upper left corner: Up and Left
    steps(b, 4)
    fingers.lift("thumb")
    steps(b, 2)
    same_as_castrun(b, castrun, source, "blockcast", "6 Up\n5 Up X\n4 Up Left\n2\n", work,
                    checks, "the pad and a button held together, then the pad's corner")


def pictures(b, url, castrun, source, work, checks):
    # voxelmouse: a drag steers; a second finger is the button held; lifting
    # leaves the pointer where it was.
    switch(b, "voxelmouse")
    fingers = Fingers(b)
    fingers.press("one", program_point(b, 400, 200))
    steps(b, 1)
    fingers.move("one", program_point(b, 450, 150))
    steps(b, 5)
    fingers.move("one", program_point(b, 300, 100))
    steps(b, 5)
    fingers.press("two", program_point(b, 600, 500))
    steps(b, 5)
    fingers.lift("two")
    steps(b, 3)
    fingers.lift("one")
    steps(b, 4)
    same_as_castrun(b, castrun, source, "voxelmouse",
                    "1 mouse=400,200,0\n5 mouse=450,150,0\n5 mouse=300,100,0\n"
                    "5 mouse=300,100,1\n3 mouse=300,100,0\n4\n", work, checks,
                    "a touch-drag, a second finger, lifting")
    # objectcast: one finger is the left button, two the right.
    switch(b, "objectcast")
    fingers = Fingers(b)
    fingers.press("one", program_point(b, 320, 200))
    steps(b, 8)
    fingers.press("two", program_point(b, 400, 200))
    steps(b, 8)
    fingers.lift("two")
    fingers.lift("one")
    steps(b, 3)
    same_as_castrun(b, castrun, source, "objectcast",
                    "8 mouse=320,200,1\n8 mouse=320,200,2\n3 mouse=320,200,0\n", work, checks,
                    "one finger, then two, on the picture")
    # voxelcave turns by the pointer, walking on the pad at the same time.
    switch(b, "voxelcave")
    fingers = Fingers(b)
    fingers.press("pad", centre(b, "#pad [data-dir='up']"))
    fingers.press("one", program_point(b, 560, 300))
    steps(b, 10)
    fingers.lift("one")
    fingers.lift("pad")
    steps(b, 2)
    same_as_castrun(b, castrun, source, "voxelcave", "10 Up mouse=560,300,0\n2\n", work, checks,
                    "the pad and a finger on the picture together")


def typed_buttons(b, url, castrun, source, work, checks):
    switch(b, "polycast")
    fingers = Fingers(b)
    steps(b, 2)
    for key in ("q", "q", "w"):
        fingers.press("tap", centre(b, f"#touch-keys button[data-label='{key}']"))
        fingers.lift("tap")
        steps(b, 2)
    same_as_castrun(b, castrun, source, "polycast", "2\n2 type=q\n2 type=q\n2 type=w\n", work,
                    checks, "its buttons type")
    switch(b, "voxelmouse")
    labels = b.eval("[...document.querySelectorAll('#touch-keys button')].map(b => b.textContent)")
    fingers = Fingers(b)
    fingers.press("tap", centre(b, "#touch-keys button"))
    fingers.lift("tap")
    steps(b, 2)
    ended = b.wait_for("!document.getElementById('status').hidden", seconds=5,
                       what="voxelmouse to end")
    checks.check(len(labels) == 1 and ended, f"voxelmouse: its only key button {labels} ends it")


def still_page(b, url, checks):
    """A swipe on the picture or on the pad moves the program, not the page."""
    switch(b, "blockcast")
    b.eval("document.body.style.minHeight = '4000px'; scrollTo(0, 0); true")
    x, y = program_point(b, 320, 240)
    pad = centre(b, "#pad [data-dir='down']")
    for (sx, sy), name in (((x, y), "the picture"), (pad, "the pad")):
        # Sent as they come, unwaited: a page that scrolls cancels the touch.
        for k, dy in enumerate((0, -40, -120, -200)):
            b.send("Input.dispatchTouchEvent", type="touchMove" if k else "touchStart",
                   touchPoints=[{"x": sx, "y": sy + dy, "id": 999}])
            b.eval("new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))")
        b.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        b.eval("new Promise(done => setTimeout(done, 300))")
        state = b.eval("[scrollX, scrollY, getSelection().toString().length]")
        checks.check(state == [0, 0, 0], f"a swipe on {name} neither scrolls the page nor selects "
                     f"({state})")
        b.eval("scrollTo(0, 0); true")
    # The page may be zoomed (its viewport allows it), but not where play happens.
    for (sx, sy), name in (((x, y), "the picture"), (pad, "the pad")):
        for k in range(7):
            b.send("Input.dispatchTouchEvent", type="touchMove" if k else "touchStart",
                   touchPoints=[{"x": sx - 5 - 12 * k, "y": sy, "id": 998},
                                {"x": sx + 5 + 12 * k, "y": sy, "id": 999}])
            b.eval("new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))")
        b.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        for _ in range(2):  # a double tap
            b.send("Input.dispatchTouchEvent", type="touchStart",
                   touchPoints=[{"x": sx, "y": sy, "id": 997}])
            b.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        b.eval("new Promise(done => setTimeout(done, 300))")
        scale = b.eval("visualViewport.scale")
        checks.check(scale == 1, f"a pinch or a double tap on {name} does not zoom the page "
                     f"({scale:.2f})")
    b.eval("document.body.style.minHeight = ''; true")


def frames(b, n=2):
    """Waits for n animation frames of the page."""
    b.eval(f"new Promise(done => {{ let k = {n}; const f = () => --k ? "
           "requestAnimationFrame(f) : done(true); requestAnimationFrame(f); })")


def held_controls(b):
    frames(b)  # the controls show what they hold at the next frame
    return b.eval("[...document.querySelectorAll('#touch .held')].map(b => b.textContent)")


def ended_under_fingers(b, checks):
    """A program that ends (a touch on its Esc) while fingers hold its
    controls: every control lets go at once, and stays let go."""
    switch(b, "blockcast")
    fingers = Fingers(b)
    fingers.press("thumb", centre(b, "#pad [data-dir='up']"))
    fingers.press("finger", centre(b, "#touch-keys button[data-code='88']"))  # X
    steps(b, 2)
    holding = held_controls(b)
    fingers.press("esc", centre(b, "#touch-keys button[data-code='27']"))
    steps(b, 2)
    b.wait_for("!document.getElementById('status').hidden", seconds=5, what="blockcast to end")
    at_end = held_controls(b)
    fingers.lift("esc")
    fingers.lift("finger")
    fingers.move("thumb", centre(b, "#pad [data-dir='left']"))
    moved = held_controls(b)
    fingers.lift("thumb")
    fingers.press("again", centre(b, "#pad [data-dir='down']"))
    pressed = held_controls(b)
    fingers.lift("again")
    checks.check(holding == ["\u25b2", "X"] and at_end == [] and moved == [] and pressed == []
                 and held_controls(b) == [],
                 f"a program ended by a touch on its Esc lets go of every control at once: held "
                 f"{holding}; at its end {at_end}, a finger sliding {moved}, a new press {pressed}")


def touch_storm(b, url, checks):
    """Without a phone's emulation, on a page taller than the window: storms
    of touches that begin on the play area (the picture, its margin, the
    touch controls), swipes and pinches among them, second fingers anywhere
    on the page, neither scroll nor zoom the page and leave no error in the
    console; a pinch outside the play area still zooms the page."""
    tab = b.new_tab()
    try:
        tab.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        start_program(tab, url, "blockcast", "seed=1")
        tab.watch()
        tab.eval("document.body.style.minHeight = '4000px'; scrollTo(0, 0); true")
        boxes = tab.eval(
            "[...document.querySelectorAll('#screen, #stage, #pad button, #touch-keys button')]"
            ".filter(e => e.textContent !== 'Esc').map(e => { const r = e.getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })")
        width, height = tab.eval("[innerWidth, innerHeight]")
        picture = boxes[0]
        rnd = random.Random(31)

        def send(kind, points):
            tab.send("Input.dispatchTouchEvent", type=kind, touchPoints=[
                {"x": x, "y": y, "id": i} for i, (x, y) in points.items()])

        moved = []
        for gesture in range(60):
            left, top, w, h = rnd.choice(boxes)
            points = {1: (left + rnd.uniform(0.1, 0.9) * w, top + rnd.uniform(0.1, 0.9) * h)}
            send("touchStart", points)
            spread = rnd.choice((-40, 40))
            for move in range(8):  # a swipe; a second finger comes, and the two pinch
                if move == 3 and gesture % 3 == 1:  # anywhere on the page
                    points[2] = (rnd.uniform(5, width - 5), rnd.uniform(5, height - 5))
                    send("touchStart", points)
                elif move == 3 and gesture % 3 == 2:  # on the picture
                    points[2] = (picture[0] + rnd.uniform(0.1, 0.9) * picture[2],
                                 picture[1] + rnd.uniform(0.1, 0.9) * picture[3])
                    send("touchStart", points)
                points = {i: (x + (spread if i == 2 else 0) + rnd.uniform(-5, 5),
                              y + rnd.choice((-30, 30)))
                          for i, (x, y) in points.items()}
                points = {i: (min(max(x, 1), width - 1), min(max(y, 1), height - 1))
                          for i, (x, y) in points.items()}
                send("touchMove", points)
            send("touchEnd", {})
            if gesture % 10 == 9:
                state = tab.eval("[scrollX, scrollY, visualViewport.scale]")
                if state != [0, 0, 1]:
                    moved.append(state)
        frames(tab, 10)
        state = tab.eval("[scrollX, scrollY, visualViewport.scale]")
        problems = tab.problems()
        checks.check(not moved and state == [0, 0, 1] and not problems,
                     f"60 swipes and pinches begun on the play area neither scroll nor zoom the "
                     f"page {moved or state} and leave no error ({len(problems)}"
                     + (f": {problems[0]}" if problems else "") + ")")
        # Outside the play area the page zooms, as any page does.
        x, y = tab.eval("(() => { const r = document.querySelector('aside').getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + 40]; })()")
        send("touchStart", {1: (x - 10, y), 2: (x + 10, y)})
        for k in range(1, 7):
            send("touchMove", {1: (x - 10 - 15 * k, y), 2: (x + 10 + 15 * k, y)})
        send("touchEnd", {})
        frames(tab, 10)
        scale = tab.eval("visualViewport.scale")
        checks.check(scale > 1.2, f"a pinch beside the play area zooms the page ({scale:.2f})")
    finally:
        tab.close()


def zoom_allowed(b, url, checks):
    """The viewport lets whoever needs the page larger zoom it, on the list
    and while a program plays: play stops zooming with touch-action where it
    happens instead."""
    def forbids():
        content = b.eval("document.querySelector('meta[name=viewport]').content")
        return content, "user-scalable=no" in content.replace(" ", "") or "maximum-scale" in content

    b.eval("location.hash = '#'; true")
    b.wait_for("!document.getElementById('list').hidden", what="the list")
    on_list, list_forbids = forbids()
    switch(b, "blockcast")
    playing, play_forbids = forbids()
    checks.check(not list_forbids and not play_forbids,
                 f"the viewport forbids no zoom: on the list {on_list!r}, playing {playing!r}")


def layout_shift(b, url, checks):
    """On a phone the picture and the touch controls have their room from the
    first paint: the layout shifts less than 0.1 (the cumulative layout
    shift as the browser counts it) while a program loads and starts."""
    for program in ("blockcast", "polycast"):
        tab = b.new_tab()
        try:
            phone(tab, **PHONE)
            tab.send("Emulation.setCPUThrottlingRate", rate=4)  # a phone's CPU, as page audits take it
            tab.send("Page.addScriptToEvaluateOnNewDocument", source=(
                "window.shifts = []; new PerformanceObserver((list) => { for (const e of "
                "list.getEntries()) if (!e.hadRecentInput) shifts.push(e.value); })"
                ".observe({ type: 'layout-shift', buffered: true });"))
            tab.open(f"{url}?seed=1#{program}")
            tab.wait_for("castTest.pumps >= 30", what=f"{program} to run")
            frames(tab, 10)
            shift = sum(tab.eval("shifts"))
            checks.check(shift < 0.1, f"360 px wide: {program}'s page shifts its layout by "
                         f"{shift:.3f} as it loads (under 0.1)")
        finally:
            tab.close()


def landscape_and_toggle(b, url, checks):
    phone(b, PHONE["height"], PHONE["width"])
    switch(b, "blockcast")
    over = b.eval("(() => { const s = document.getElementById('stage').getBoundingClientRect();"
                  " const t = document.getElementById('touch').getBoundingClientRect();"
                  " return !document.getElementById('touch').hidden && t.top >= s.top &&"
                  " t.bottom <= s.bottom + 0.5; })()")
    checks.check(over and no_sideways(b), "landscape: the touch controls lie over the picture's "
                 "stage, no sideways scrolling")
    # A desktop: no touch, the controls hidden until asked for.
    b.send("Emulation.clearDeviceMetricsOverride")
    b.send("Emulation.setTouchEmulationEnabled", enabled=False)
    start_program(b, url, "blockcast", QUERY)
    hidden = b.eval("document.getElementById('touch').hidden")
    click(b, "#touch-toggle")
    shown = not b.eval("document.getElementById('touch').hidden")
    click(b, "#touch-toggle")
    checks.check(hidden and shown and b.eval("document.getElementById('touch').hidden"),
                 "without touch the controls are hidden, and the toggle shows and hides them")


# --- the gamepad ---

STANDARD_BUTTONS = 17


def pad_state(buttons=(), axes=(0, 0, 0, 0), index=0):
    return {"index": index, "id": "test pad", "mapping": "standard", "connected": True,
            "buttons": [{"pressed": i in buttons, "touched": i in buttons,
                         "value": 1 if i in buttons else 0} for i in range(STANDARD_BUTTONS)],
            "axes": list(axes)}


def set_pads(b, *pads):
    b.eval(f"castTest.gamepads = {json.dumps(list(pads))}; true")


def gamepad(b, url, castrun, source, work, checks):
    switch(b, "blockcast")
    steps(b, 2)  # plugged in while the program runs
    # The left stick up and A (blockcast's first key after the arrows: X).
    set_pads(b, pad_state(buttons=(0,), axes=(0, -0.9, 0, 0)))
    steps(b, 5)
    # The d-pad's Up, and the keyboard's Up besides; unplugged, the keyboard's stays.
    set_pads(b, pad_state(buttons=(12,)))
    key_event(b, "keyDown", key_of("UP"), 0)
    steps(b, 5)
    set_pads(b)
    steps(b, 4)
    key_event(b, "keyUp", key_of("UP"), 0)
    steps(b, 2)
    # The d-pad's Left, unplugged while held: let go.
    set_pads(b, pad_state(buttons=(14,)))
    steps(b, 4)
    set_pads(b)
    steps(b, 3)
    same_as_castrun(b, castrun, source, "blockcast", "2\n5 Up X\n5 Up\n4 Up\n2\n4 Left\n3\n",
                    work, checks, "a gamepad plugged in, held, unplugged")
    set_pads(b, pad_state(buttons=(9,)))
    steps(b, 1)
    shown = b.eval("!document.getElementById('pad-controls').hidden")
    set_pads(b, pad_state())
    steps(b, 1)
    set_pads(b, pad_state(buttons=(9,)))
    steps(b, 1)
    checks.check(shown and b.eval("document.getElementById('pad-controls').hidden"),
                 "Start shows the controls and hides them again")
    set_pads(b)

    # The right stick moves voxelmouse's pointer, from the middle, in
    # proportion to its deflection; inside the dead zone it stays.
    switch(b, "voxelmouse")
    set_pads(b, pad_state(axes=(0, 0, 0.1, 0.1)))
    steps(b, 2)
    set_pads(b, pad_state(axes=(0, 0, 0.9, -0.45)))
    steps(b, 3)
    set_pads(b, pad_state(axes=(0, 0, 0.05, 0)))
    steps(b, 3)
    set_pads(b)
    x, y, lines = 400, 300, []
    for _ in range(3):
        x = min(799, max(0, round(x + 0.9 * 800 / 60)))
        y = min(599, max(0, round(y - 0.45 * 800 / 60)))
        lines.append(f"1 mouse={x},{y},0")
    same_as_castrun(b, castrun, source, "voxelmouse", "2\n" + "\n".join(lines) + "\n3\n", work,
                    checks, "the right stick, past its dead zone")


def run(site, castrun, source, shots=None, phone_cases=()):
    """The cases above on a phone's screen; each of phone_cases(b, checks)
    besides, after the layout's (webtest.py hands in the plan's)."""
    checks = Checks()
    server = Server(site)
    b = Browser()
    try:
        with tempfile.TemporaryDirectory() as work:
            phone(b, **PHONE)
            url = server.url
            if shots:
                os.makedirs(shots, exist_ok=True)
            layout(b, url, checks, shots)
            for case in phone_cases:
                case(b, checks)
            pad_and_buttons(b, url, castrun, source, work, checks)
            pictures(b, url, castrun, source, work, checks)
            typed_buttons(b, url, castrun, source, work, checks)
            still_page(b, url, checks)
            ended_under_fingers(b, checks)
            zoom_allowed(b, url, checks)
            layout_shift(b, url, checks)
            touch_storm(b, url, checks)
            gamepad(b, url, castrun, source, work, checks)
            landscape_and_toggle(b, url, checks)
    finally:
        b.close()
        server.stop()
    return checks.failures
