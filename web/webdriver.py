"""The browser tests' driver: a headless Chromium with a fresh profile,
spoken to over the DevTools protocol; the site on a local HTTP server; real
input events from castrun's scripts; a phone's screen and its fingers; the
pictures of the page and of castrun; and what the tests share besides. The
tests (webtest.py, webpage.py, webplay.py, webplan.py, weboffline.py) and the
benchmark (webbench.py) stand on this module; it imports none of them, and
none of them imports another: webtest.py hands the plan's cases to the
page's and the phone's tests.
"""
import base64
import contextlib
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket  # Debian's python3-websocket

SEED = 1


# --- the browser ---


class Page:
    """A page of the browser, spoken to over its own DevTools connection."""

    def __init__(self, target):
        self.target = target["id"]
        self.ws = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Runtime.enable")

    def send(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def eval(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, seconds=30, what=None):
        end = time.time() + seconds
        while time.time() < end:
            value = self.eval(expression)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what or expression}")

    def open(self, url):
        self.send("Page.navigate", url=url)
        self.wait_for("document.readyState === 'complete'", what=f"{url} to load")

    def watch(self):
        """From now on, what goes wrong in the page is kept (see problems)."""
        self.send("Network.enable")
        self.send("Log.enable")
        self.events.clear()

    def problems(self):
        """What went wrong in the page since watch() or the last call: console
        errors, uncaught exceptions, the browser's own error log (a 404, a
        failed load) and requests that failed or came back with an error."""
        self.eval("0")  # takes in the events sent meanwhile
        found = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params["type"] == "error":
                found.append("console: " + " ".join(
                    str(a.get("value", a.get("description", ""))) for a in params["args"]))
            elif method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                found.append("exception: " + details.get("exception", {}).get(
                    "description", details.get("text", "")))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                found.append("log: " + params["entry"]["text"] + " "
                             + params["entry"].get("url", ""))
            elif method == "Network.loadingFailed" and not params.get("canceled"):
                found.append("request failed: " + params.get("errorText", ""))
            elif method == "Network.responseReceived" and params["response"]["status"] >= 400:
                found.append(f"HTTP {params['response']['status']}: {params['response']['url']}")
        self.events.clear()
        return found

class Browser(Page):
    """One headless Chromium with a fresh profile, and its first page."""

    def __init__(self, width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix="webtest-profile-")
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if chromium is None:
            raise SystemExit("webtest: no chromium on PATH")
        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--disable-extensions", "--mute-audio",
             "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
             f"--window-size={width},{height}", f"--user-data-dir={self.profile}",
             "--remote-debugging-port=0", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.port = self._port()
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
        super().__init__(next(t for t in targets if t["type"] == "page"))

    def _port(self):
        active = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(active):
                with open(active) as f:
                    line = f.readline().strip()
                if line:
                    return int(line)
            if self.process.poll() is not None:
                raise SystemExit("webtest: chromium ended at start")
            time.sleep(0.1)
        raise SystemExit("webtest: chromium opened no DevTools port")

    def new_tab(self):
        """Another tab, on about:blank; its close() closes that tab alone."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/json/new?about:blank",
                                         method="PUT")
        return Tab(self.port, json.load(urllib.request.urlopen(request)))

    def close(self):
        with contextlib.suppress(Exception):
            self.ws.close()
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Tab(Page):
    """A tab opened by Browser.new_tab."""

    def __init__(self, port, target):
        self.port = port
        super().__init__(target)

    def close(self):
        with contextlib.suppress(Exception):
            self.ws.close()
        urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/close/{self.target}")
        # Closing goes on after the answer: the tab is gone once no longer listed.
        for _ in range(100):
            targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
            if all(t["id"] != self.target for t in targets):
                return
            time.sleep(0.05)
        raise AssertionError("the tab did not close")


class Server:
    """The site on a local HTTP server; stopped and started again on the same
    port (the same origin), it plays the network going away and coming back."""

    def __init__(self, site):
        self.site = site
        self.port = 0
        self.server = None
        self.start()

    def start(self):
        handler = functools.partial(QuietHandler, directory=self.site)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.server = None

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}/index.html"


@contextlib.contextmanager
def served(site):
    """The site on a local HTTP server with a free port."""
    server = Server(site)
    try:
        yield server.url
    finally:
        if server.server is not None:
            server.stop()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        # Cross-origin isolated, the page's clock reads to microseconds (else
        # to a tenth of a millisecond, too coarse for the benchmark's frames).
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


@contextlib.contextmanager
def browser_at(site, **size):
    with served(site) as url:
        b = Browser(**size)
        try:
            yield b, url
        finally:
            b.close()


# --- real input events ---

# name -> (key, code, windows virtual-key code, text typed)
SPECIAL_KEYS = {
    "UP": ("ArrowUp", "ArrowUp", 38, ""), "DOWN": ("ArrowDown", "ArrowDown", 40, ""),
    "LEFT": ("ArrowLeft", "ArrowLeft", 37, ""), "RIGHT": ("ArrowRight", "ArrowRight", 39, ""),
    "SPACE": (" ", "Space", 32, " "), "ESC": ("Escape", "Escape", 27, ""),
    "SHIFT": ("Shift", "ShiftLeft", 16, ""), "CTRL": ("Control", "ControlLeft", 17, ""),
    "ENTER": ("Enter", "Enter", 13, "\r"),
}
MODIFIER_BITS = {"SHIFT": 8, "CTRL": 2}  # the protocol's modifier bits


def key_of(name):
    """The key event fields for a script key name or a typed character."""
    if name.upper() in SPECIAL_KEYS and len(name) > 1:
        return SPECIAL_KEYS[name.upper()]
    c = name
    if c.isalpha() and len(c) == 1 and c.isascii():
        return (c, "Key" + c.upper(), ord(c.upper()), c)
    if c.isdigit():
        return (c, "Digit" + c, ord(c), c)
    if c == " ":
        return SPECIAL_KEYS["SPACE"]
    return (c, "", 0, c)


def key_event(b, kind, fields, modifiers):
    key, code, vk, text = fields
    params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk,
              "nativeVirtualKeyCode": vk, "modifiers": modifiers}
    if kind == "keyDown" and text:
        params["text"] = text
        params["unmodifiedText"] = text
    elif kind == "keyDown":
        params["type"] = "rawKeyDown"
    b.send("Input.dispatchKeyEvent", **params)


def held_key(name):
    """Fields for holding a script key: letters hold as the lower-case letter."""
    if len(name) == 1 and name.isalpha():
        return key_of(name.lower())
    return key_of(name)


BUTTONS = [(1, "left"), (2, "right"), (4, "middle")]


def parse_script(text):
    """castrun's script format: [(count, held names, mouse or None, typed tokens)]."""
    lines = []
    for number, raw in enumerate(text.splitlines(), 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        count, held, mouse, typed = int(words[0]), [], None, []
        for word in words[1:]:
            if word.startswith("mouse="):
                mouse = tuple(int(v) for v in word[6:].split(","))
            elif word.startswith("type="):
                typed += re.findall(r"<[^>]*>|.", word[5:])
            else:
                held.append(word.upper())
        lines.append((count, held, mouse, typed))
    return lines


class Player:
    """Plays a script into the page: before each frame, the DOM events that
    make the input what the script says, then exactly one frame."""

    def __init__(self, b):
        self.b = b
        self.held = []
        self.mouse_buttons = 0
        self.pointer_placed = False

    def modifiers(self, extra=0):
        bits = sum(MODIFIER_BITS.get(n, 0) for n in self.held)
        return bits | extra

    def frame(self, held, mouse, typed, first):
        for name in [n for n in self.held if n not in held]:
            self.held.remove(name)
            key_event(self.b, "keyUp", held_key(name), self.modifiers())
        for name in [n for n in held if n not in self.held]:
            self.held.append(name)
            key_event(self.b, "keyDown", held_key(name), self.modifiers())
        if first and mouse is not None:
            self.mouse(*mouse)
        if first:
            for token in typed:
                fields = key_of(token[1:-1]) if len(token) > 1 else key_of(token)
                key_event(self.b, "keyDown", fields, self.modifiers())
                key_event(self.b, "keyUp", fields, self.modifiers())
        return self.b.eval("castTest.step()")

    def mouse(self, x, y, buttons):
        point = self.b.eval(f"castTest.pointFor({x}, {y})")
        assert point, f"program pixel ({x}, {y}) cannot be pointed at"
        modifiers = (8 if buttons & 8 else 0) | (2 if buttons & 16 else 0)
        common = {"x": point["x"], "y": point["y"], "modifiers": modifiers}
        mask = self.mouse_buttons
        if not self.pointer_placed:
            # A user's pointer comes onto the picture from somewhere: from the
            # page's corner here, so that its first move over the picture moves.
            self.b.send("Input.dispatchMouseEvent", type="mouseMoved", button="none", buttons=0,
                        x=0, y=0)
            self.pointer_placed = True
        self.b.send("Input.dispatchMouseEvent", type="mouseMoved", button="none", buttons=mask,
                    **common)
        for bit, name in BUTTONS:
            if (buttons ^ mask) & bit:
                mask ^= bit
                kind = "mousePressed" if buttons & bit else "mouseReleased"
                self.b.send("Input.dispatchMouseEvent", type=kind, button=name, buttons=mask,
                            clickCount=1, **common)
        self.mouse_buttons = mask

    def play(self, lines):
        for count, held, mouse, typed in lines:
            for k in range(count):
                self.frame(held, mouse, typed, k == 0)
        for name in list(self.held):  # after the last line nothing is held
            self.held.remove(name)
            key_event(self.b, "keyUp", held_key(name), self.modifiers())


# --- pictures ---


def castrun_picture(castrun, source, program, script, workdir):
    """castrun's picture of the script's end as RGB bytes, and its size."""
    png = os.path.join(workdir, "castrun.png")
    cwd = os.path.join(source, "bspcast") if program == "bspcast" else workdir
    subprocess.run([castrun, program, "--seed", str(SEED), "--script", script, "--png", png],
                   cwd=cwd, check=True)
    return png_rgb(png)


def png_rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return rgb, int(size[0]), int(size[1])


def page_picture(b):
    width, height = b.eval(
        "[document.getElementById('screen').width, document.getElementById('screen').height]")
    return base64.b64decode(b.eval("castTest.picture()")), width, height


def differences(a, b, width, skip_rows=()):
    """Pixels that differ outside skip_rows: (count, first (x, y, a, b))."""
    count, first = 0, None
    row_bytes = width * 3
    for y in range(len(a) // row_bytes):
        if y in skip_rows:
            continue
        ra, rb = a[y * row_bytes:(y + 1) * row_bytes], b[y * row_bytes:(y + 1) * row_bytes]
        if ra == rb:
            continue
        for x in range(width):
            pa, pb = ra[3 * x:3 * x + 3], rb[3 * x:3 * x + 3]
            if pa != pb:
                count += 1
                if first is None:
                    first = (x, y, tuple(pa), tuple(pb))
    return count, first


# --- what the tests share ---

PROGRAMS = ["blockcast", "vectorcast", "sectorcast", "bspcast", "objectcast", "polycast",
            "voxelgrid", "voxelmouse", "voxelcave"]
SIZES = {"polycast": (800, 600), "voxelmouse": (800, 600), "voxelcave": (800, 600)}


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            self.failures += 1
        return ok


def click(b, selector):
    """A real mouse click in the middle of the element."""
    element = f"document.querySelector({json.dumps(selector)})"
    b.eval(f"{element}.scrollIntoView({{block: 'center'}})")
    r = b.eval(f"(() => {{ const r = {element}"
               ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
        b.send("Input.dispatchMouseEvent", type=kind, x=r[0], y=r[1], button="left",
               buttons=1 if kind == "mousePressed" else 0, clickCount=1)


def start_program(b, url, program, query):
    """Loads the page afresh on PROGRAM with the query given; waits for its first frame."""
    # A new query every time: the same address again would only move to the
    # fragment, not load the page afresh.
    start_program.loads += 1
    b.open(f"{url}?{query}&load={start_program.loads}#{program}")
    b.wait_for("castTest.pumps >= 1", what=f"{program} to reach its first frame")


start_program.loads = 0


# --- a phone's screen and its fingers ---

PHONE = {"width": 360, "height": 740}


def phone(b, width, height, touch=True):
    b.send("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=2,
           mobile=touch)
    b.send("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)


def centre(b, selector):
    r = b.eval(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
               " if (!e || e.offsetParent === null) return null;"
               " const r = e.getBoundingClientRect(); return [r.left + r.width / 2,"
               " r.top + r.height / 2]; })()")
    assert r, f"{selector} is not on the page"
    return r


class Fingers:
    """Touch points by name, sent as the browser's touch events. Each event
    sent is waited for: the page has handled it (the browser hands moves to
    the page with its next animation frame) before the test goes on."""

    def __init__(self, b):
        self.b = b
        self.down = {}  # name -> (x, y)
        self.ids = {}
        self.seen = b.eval(
            "if (window.touchSeen === undefined) { window.touchSeen = 0; for (const kind of "
            "['pointerdown', 'pointermove', 'pointerup', 'pointercancel']) addEventListener(kind, "
            "(e) => { if (e.pointerType === 'touch') touchSeen += 1; }, true); } touchSeen")

    def _send(self, kind, name):
        x, y = self.down[name]
        point = {"x": x, "y": y, "id": self.ids[name], "radiusX": 4, "radiusY": 4, "force": 1}
        self.b.send("Input.dispatchTouchEvent", type=kind, touchPoints=[point])
        self.seen += 1
        self.b.wait_for(f"touchSeen >= {self.seen}", seconds=10, what=f"the page to see {kind}")

    next_id = 0  # touch point ids, never used twice in a browser

    def press(self, name, at):
        Fingers.next_id += 1
        self.ids[name] = Fingers.next_id
        self.down[name] = tuple(at)
        self._send("touchStart", name)

    def move(self, name, at):
        self.down[name] = tuple(at)
        self._send("touchMove", name)

    def lift(self, name):
        self._send("touchEnd", name)
        del self.down[name]


def switch(b, program):
    """Starts PROGRAM afresh in the page as it is, through its address: a page
    loaded anew would no longer get the protocol's touch events."""
    b.eval("(async () => { const go = (address) => new Promise((done) => { "
           "addEventListener('hashchange', done, { once: true }); location.hash = address; }); "
           "if (location.hash.length > 1) await go('#'); "
           f"await go('#{program}'); return true; }})()")
    b.wait_for(f"castTest.pumps >= 1 && document.title.endsWith('{program}')",
               what=f"{program} to reach its first frame")


def program_point(b, x, y):
    """The page point over the middle of program pixel (x, y): on a phone a
    program pixel may be less than a CSS pixel wide, so not rounded."""
    return b.eval(f"(() => {{ const c = document.getElementById('screen');"
                  f" const r = c.getBoundingClientRect();"
                  f" return [r.left + ({x} + 0.5) * r.width / c.width,"
                  f" r.top + ({y} + 0.5) * r.height / c.height]; }})()")
