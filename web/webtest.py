#!/usr/bin/python3
"""Tests the web version in a real browser: headless Chromium, driven through
the DevTools protocol with real DOM input events.

  webtest.py pixels [--present 2d] SITE CASTRUN SOURCE PROGRAM SCRIPT...
      For each script: plays it in the page, one frame per step, and compares
      the canvas with what `castrun PROGRAM --seed 1 --script SCRIPT --png`
      shows, pixel for pixel (objectcast's text rows excepted). The page
      presents with WebGL2 (drawn in software here), or with --present 2d
      through a 2D canvas.
  webtest.py page SITE CASTRUN SOURCE [--screenshots DIR]
      The list, the addresses, the buttons, bspcast's map chooser and its
      diagnostics, the keys that must not scroll; a screenshot per program.
  webtest.py bench [--present webgl2|2d] SITE CASTRUN SOURCE [PROGRAM...]
      Frames per second and the worst frame over 600 paced frames each, the
      page presenting as it chooses or as told.

The page runs from a local HTTP server on a free port; Chromium gets a fresh
profile. Both end with the test.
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
import sys
import tempfile
import threading
import time
import urllib.request

import websocket  # Debian's python3-websocket

SEED = 1
# Rows where the browser's glyphs may differ from the native font's: the help
# line, bottom edge on row 459, 24 pixels high.
TEXT_ROWS = {"objectcast": range(424, 468)}


# --- the browser ---


class Browser:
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
        port = self._port()
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Runtime.enable")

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


@contextlib.contextmanager
def served(site):
    """The site on a local HTTP server with a free port."""
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/index.html"
    finally:
        server.shutdown()
        server.server_close()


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


# --- the commands ---


def start_program(b, url, program, query):
    # A new query every time: the same address again would only move to the
    # fragment, not load the page afresh.
    start_program.loads += 1
    b.open(f"{url}?{query}&load={start_program.loads}#{program}")
    b.wait_for("castTest.pumps >= 1", what=f"{program} to reach its first frame")


start_program.loads = 0


def pixels(site, castrun, source, program, scripts, present="webgl2"):
    failures = 0
    query = f"test&seed={SEED}&present={present}"
    with browser_at(site) as (b, url), tempfile.TemporaryDirectory() as work:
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
                print(f"FAIL {program} {name}: page {gw}x{gh} after {pumps - 1} frames, "
                      f"castrun {w}x{h} after {frames}")
                failures += 1
                continue
            count, first = differences(expected, got, w, TEXT_ROWS.get(program, ()))
            if count:
                print(f"FAIL {program} {name}: {count} pixels differ, first at {first}")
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
    if command == "pixels":
        site, castrun, source, program, *scripts = sys.argv[2:]
        sys.exit(1 if pixels(site, castrun, source, program, scripts, present or "webgl2") else 0)
    if command == "page":
        import webpage
        site, castrun, source, *rest = sys.argv[2:]
        shots = rest[1] if rest[:1] == ["--screenshots"] else None
        sys.exit(1 if webpage.run(site, castrun, source, shots) else 0)
    if command == "bench":
        import webbench
        site, castrun, source, *programs = sys.argv[2:]
        sys.exit(1 if webbench.run(site, castrun, source, programs, present) else 0)
    raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
