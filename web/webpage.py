"""The page's own tests (webtest.py page): the list and the addresses, each
program's controls table, the buttons, the canvas's scaling, bspcast's map
from the file chooser and from a drop, byte for byte, a bad map's
diagnostics, the maps refused, and the keys that must not scroll the page."""
import base64
import os
import subprocess
import tempfile
import time

import webdriver
from webdriver import (PROGRAMS, SIZES, Checks, Player, browser_at, click, page_picture,
                       parse_script, png_rgb, start_program)

def running(b, program, frames=5):
    """The program is on screen, at its size, and its loop turns."""
    b.wait_for(f"castTest.pumps >= {frames}", seconds=30, what=f"{program} to run")
    size = b.eval("[document.getElementById('screen').width, "
                  "document.getElementById('screen').height]")
    return (not b.eval("document.getElementById('player').hidden")
            and tuple(size) == SIZES.get(program, (640, 480))
            and b.eval("document.title").endswith(program))


def readme_table(source, program):
    """The controls table under the README's heading for program, each row as
    its cells, the header row first."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        section = f.read().split(f"### {program}:", 1)[1].split("\n#", 1)[0]
    table = section[section.index("\n|") + 1:].split("\n\n", 1)[0].splitlines()
    return [[c.strip() for c in row.strip("|").split("|")] for row in table
            if not row.startswith("|---")]


def list_and_addresses(b, url, source, checks, shots):
    b.open(url)
    items = b.eval("[...document.querySelectorAll('#programs a')].map(a => "
                   "[a.getAttribute('href'), a.querySelector('img').complete && "
                   "a.querySelector('img').naturalWidth > 0, a.textContent.length > 20])")
    checks.check([i[0] for i in items] == ["#" + p for p in PROGRAMS]
                 and all(i[1] and i[2] for i in items),
                 "the list shows the nine programs, each with its picture and a line")
    for program in PROGRAMS:
        b.open(url)
        click(b, f"#programs a[href='#{program}']")
        ok = running(b, program, 30)
        if ok and shots:
            time.sleep(0.3)
            shot = b.send("Page.captureScreenshot", format="png")
            with open(os.path.join(shots, program + ".png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        click(b, "#back")
        back = b.wait_for("!document.getElementById('list').hidden", what="the list again")
        checks.check(ok and back, f"{program} starts from the list and the link leads back")
    for program in PROGRAMS:
        b.open(f"{url}#{program}")
        checks.check(running(b, program), f"{program} starts from its own address #{program}")
        # The controls table beside the picture (the gamepad's Start panel is
        # a table of its own, with the pad's buttons in it).
        shown = b.eval("[...document.querySelectorAll('#controls-head, #controls tr')]"
                       ".map(r => [...r.cells].map(c => c.textContent))")
        checks.check(shown == readme_table(source, program),
                     f"{program}'s page shows the README's controls table, header and rows")
        # The program's own table of controls, exported by its module: every
        # row of the README's table, and each input's touch control and button.
        controls = b.eval("castTest.controls()") or {"name": None, "rows": [], "bindings": []}
        inputs = [row["input"] for row in controls["rows"]]
        readme = [row[0] for row in readme_table(source, program)[1:]]
        checks.check(controls["name"] == program and readme and all(i in inputs for i in readme)
                     and controls["bindings"]
                     and all(0 <= x["row"] < len(inputs) and x["touch"] for x in controls["bindings"]),
                     f"{program}'s module exports its table of controls and their bindings")


def buttons(b, url, checks, work):
    # WebGL2's picture lasts only until it is shown: Save PNG draws it again.
    start_program(b, url, "voxelcave", "test&seed=1&present=webgl2")
    Player(b).play(parse_script("1 mouse=400,300,0\n4\n10 Up\n"))
    click(b, "#fullscreen")
    full = b.wait_for("document.fullscreenElement && document.fullscreenElement.id", seconds=10,
                      what="fullscreen")
    fits_js = ("(() => { const c = document.getElementById('screen').getBoundingClientRect();"
               " return Math.abs(c.width / c.height - 4 / 3) < 0.01 &&"
               " (Math.abs(c.width - innerWidth) <= 1 || Math.abs(c.height - innerHeight) <= 1);"
               " })()")
    try:
        fits = b.wait_for(fits_js, seconds=5, what="the canvas to fill the screen")
    except AssertionError:
        fits = False
    checks.check(full == "stage" and fits, "Fullscreen shows the canvas alone, scaled, aspect kept")
    # Esc in fullscreen is the browser's: the program does not end with it.
    pumps = b.eval("castTest.pumps")
    webdriver.key_event(b, "keyDown", webdriver.key_of("ESC"), 0)
    b.eval("castTest.step()")
    webdriver.key_event(b, "keyUp", webdriver.key_of("ESC"), 0)
    b.eval("castTest.step()")
    checks.check(b.eval("castTest.pumps") == pumps + 2 and
                 b.eval("document.getElementById('status').hidden"),
                 "Esc in fullscreen does not end the program")
    # The button is under the stage now.
    b.eval("document.fullscreenElement ? document.exitFullscreen().then(() => true) : true")
    b.wait_for("!document.fullscreenElement", seconds=10, what="fullscreen to end")

    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    b.send("Page.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    click(b, "#save")
    saved = os.path.join(downloads, "voxelcave-001.png")
    for _ in range(100):
        if os.path.exists(saved):
            break
        time.sleep(0.1)
    ok = os.path.exists(saved)
    if ok:
        time.sleep(0.2)
        got, w, h = png_rgb(saved)
        shown, sw, sh = page_picture(b)
        ok = (w, h) == (sw, sh) and got == shown
    checks.check(ok, "Save PNG downloads voxelcave-001.png, the picture the canvas shows")

    # The program's keys do not scroll a page taller than the window.
    b.eval("document.body.style.minHeight = '4000px'; scrollTo(0, 0); true")
    for key in ("DOWN", "SPACE", "UP"):
        webdriver.key_event(b, "keyDown", webdriver.key_of(key), 0)
        webdriver.key_event(b, "keyUp", webdriver.key_of(key), 0)
    checks.check(b.eval("scrollY") == 0, "Down, Space and Up do not scroll the page")


def scaling(b, url, checks, work):
    """The canvas scaled to the page shows the program's pixels as blocks, as
    nearest-neighbour scaling does, whichever shows it."""
    for present in ("webgl2", "2d"):
        start_program(b, url, "blockcast", f"test&seed=1&present={present}")
        Player(b).play(parse_script("12 Up\n3 Left\n"))
        r = b.eval("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                   " return [r.left, r.top, r.width, r.height]; })()")
        shot = b.send("Page.captureScreenshot", format="png",
                      clip={"x": r[0], "y": r[1], "width": r[2], "height": r[3], "scale": 1})
        path = os.path.join(work, f"scaled-{present}.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        scaled, program = png_rgb(path)[0], page_picture(b)[0]
        colours = {program[i:i + 3] for i in range(0, len(program), 3)}
        blended = sum(scaled[i:i + 3] not in colours for i in range(0, len(scaled), 3))
        checks.check(r[2] > 700 and blended == 0,
                     f"{present}: the canvas scaled to {r[2]:.0f} pixels wide mixes no colours")


def lost_context(b, url, castrun, source, checks, work):
    """After the GPU drops WebGL2's context and gives it back, the next frame
    shows the program's picture again, palette and all."""
    script = os.path.join(work, "lost.script")
    with open(script, "w") as f:
        f.write("8 Up\n1\n")
    start_program(b, url, "blockcast", "test&seed=1&present=webgl2")
    Player(b).play(parse_script("8 Up\n"))
    b.eval("window.castLost = document.getElementById('screen').getContext('webgl2')"
           ".getExtension('WEBGL_lose_context'); castLost.loseContext(); true")
    b.wait_for("document.getElementById('screen').getContext('webgl2').isContextLost()",
               what="the context to be lost")
    b.eval("castLost.restoreContext(); true")
    b.wait_for("!document.getElementById('screen').getContext('webgl2').isContextLost()",
               what="the context to come back")
    Player(b).play(parse_script("1\n"))
    expected = webdriver.castrun_picture(castrun, source, "blockcast", script, work)[0]
    checks.check(page_picture(b)[0] == expected,
                 "WebGL2's context lost and restored: the next frame is castrun's picture")


def castrun_with_map(castrun, map_bytes, name, script, work):
    """castrun's bspcast on that map: its picture and what it says on stderr,
    the map named as the user chose it."""
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, "bigcastl.txt"), "wb") as f:
        f.write(map_bytes)
    png = os.path.join(folder, "out.png")
    done = subprocess.run([castrun, "bspcast", "--seed", "1", "--script", script, "--png", png],
                          cwd=folder, capture_output=True, text=True, check=True)
    return png_rgb(png)[0], done.stderr.strip().replace("bigcastl.txt", name)


def choose_map(b, path, how):
    """Gives the page the file at path through the file chooser or a drop."""
    if how == "a drop":
        r = b.eval("(() => { const r = document.getElementById('screen')"
                   ".getBoundingClientRect(); return [r.left + 50, r.top + 50]; })()")
        data = {"items": [], "files": [path], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            b.send("Input.dispatchDragEvent", type=kind, x=r[0], y=r[1], data=data)
    else:
        root = b.send("DOM.getDocument")["root"]["nodeId"]
        node = b.send("DOM.querySelector", nodeId=root, selector="#map-file")["nodeId"]
        b.send("DOM.setFileInputFiles", files=[path], nodeId=node)


def messages(b):
    return b.eval("document.getElementById('messages').hidden ? null : "
                  "document.getElementById('messages').textContent")


def maps(b, url, castrun, source, checks, work):
    with open(os.path.join(source, "bspcast", "bigcastl.txt"), "rb") as f:
        castle = f.read()
    lines = castle.split(b"\n")
    turned = b"\n".join([b"90 view_angle" if l.strip() == b"0 view_angle" else l for l in lines])
    head = b"\n".join(lines[:9])
    script = os.path.join(work, "map.script")
    with open(script, "w") as f:
        f.write("30 Up\n4 Left\n")
    # name, the file's bytes, how it is given, whether castrun says anything.
    # The page reads the bytes as they are: a byte-order mark or a Latin-1
    # byte is what the native program sees too.
    cases = [("turned.txt", turned, "the file chooser", False),
             ("bad-map.txt", head + b"\nnot a number\n", "the file chooser", True),
             ("latin-1.txt", head + b"\ncaf\xe9\n", "the file chooser", True),
             ("marked.txt", b"\xef\xbb\xbf" + castle, "the file chooser", True),
             ("dropped.txt", turned, "a drop", False)]
    for name, data, how, says in cases:
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        start_program(b, url, "bspcast", "test&seed=1")
        choose_map(b, path, how)
        b.wait_for(f"document.getElementById('map-name').textContent === '{name}'"
                   " && castTest.pumps >= 1", what=f"bspcast to start again on {name}")
        Player(b).play(parse_script("30 Up\n4 Left\n"))
        expected, stderr = castrun_with_map(castrun, data, name, script, work)
        got = page_picture(b)[0]
        shown = (messages(b) or "").strip()
        checks.check(got == expected and shown == stderr and (stderr != "") == says,
                     f"bspcast starts again on a map from {how} ({name}) as castrun does"
                     + (f", showing: {shown.splitlines()[0]}" if shown else ""))
    # A good map after a bad one leaves no message box, empty or not.
    choose_map(b, os.path.join(work, "bad-map.txt"), "the file chooser")
    b.wait_for("document.getElementById('map-name').textContent === 'bad-map.txt'"
               " && document.getElementById('messages').textContent !== ''",
               what="bspcast to start again on bad-map.txt")
    choose_map(b, os.path.join(work, "turned.txt"), "the file chooser")
    b.wait_for("document.getElementById('map-name').textContent === 'turned.txt'"
               " && castTest.pumps >= 1", what="bspcast to start again on turned.txt")
    checks.check(messages(b) is None, "a good map after a bad one leaves no message box")

    # Refused without a restart, the map as it was, one message naming the
    # file: a file larger than a map may be, on its size alone (3 GB, sparse,
    # is never read), and a file the browser cannot read (a folder).
    huge = os.path.join(work, "huge.txt")
    with open(huge, "wb") as f:
        f.truncate(3 << 30)
    folder = os.path.join(work, "folder.txt")
    os.mkdir(folder)
    for path, says in [(huge, "huge.txt is larger than the 1048576 bytes a map may hold"),
                       (folder, "folder.txt cannot be read (NotFoundError")]:
        start_program(b, url, "bspcast", "test&seed=1")
        b.eval("castTest.step()")
        pumps = b.eval("castTest.pumps")
        began = time.time()
        choose_map(b, path, "the file chooser")
        try:
            shown = b.wait_for("document.getElementById('messages').textContent", seconds=5,
                               what="a message")
        except AssertionError:
            shown = ""
        took = time.time() - began
        b.eval("castTest.step()")
        checks.check(shown.startswith(says) and shown.count("\n") == 1 and took < 2
                     and b.eval("castTest.pumps") == pumps + 1
                     and b.eval("document.getElementById('map-name').textContent")
                     .startswith("the castle"),
                     f"{os.path.basename(path)} is refused in {took:.1f} s, bspcast going on "
                     f"with the castle: {shown.strip()}")
    os.remove(huge)
    click(b, "#castle")
    b.wait_for("document.getElementById('map-name').textContent.startsWith('the castle')",
               what="the castle again")


def resting_pointer(b, url, castrun, source, checks, work):
    """A motion over the picture that moves nothing, as a browser sends after
    layout under a resting pointer, is not the first mouse event: voxelmouse
    and voxelcave stand still until the pointer moves, as in the window."""
    script = "10\n10 mouse=600,100,0\n"
    path = os.path.join(work, "resting.script")
    with open(path, "w") as f:
        f.write(script)
    for program in ("voxelmouse", "voxelcave"):
        start_program(b, url, program, "test&seed=1")
        rest = b.eval("castTest.pointFor(100, 500)")
        for _ in range(2):  # the pointer rests there: no move
            b.send("Input.dispatchMouseEvent", type="mouseMoved", button="none", buttons=0,
                   x=rest["x"], y=rest["y"])
        Player(b).play(parse_script(script))
        expected, width, _ = webdriver.castrun_picture(castrun, source, program, path, work)
        count, first = webdriver.differences(expected, page_picture(b)[0], width)
        checks.check(count == 0, f"{program}: a pointer resting on the picture is no mouse event "
                     f"until it moves ({count} pixels differ from castrun's, first {first})")


def run(site, castrun, source, shots, wide_cases=()):
    """The cases above on a desktop's screen; each of
    wide_cases(b, url, castrun, source, checks, work) besides, at the end
    (webtest.py hands in the plan's)."""
    checks = Checks()
    if shots:
        os.makedirs(shots, exist_ok=True)
    with browser_at(site) as (b, url), tempfile.TemporaryDirectory() as work:
        b.send("DOM.enable")
        list_and_addresses(b, url, source, checks, shots)
        buttons(b, url, checks, work)
        scaling(b, url, checks, work)
        lost_context(b, url, castrun, source, checks, work)
        maps(b, url, castrun, source, checks, work)
        resting_pointer(b, url, castrun, source, checks, work)
        for case in wide_cases:
            case(b, url, castrun, source, checks, work)
    return checks.failures
