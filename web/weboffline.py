"""The site as a web app (webtest.py offline): the list page and a program's
page load with no console error and no failed request; the browser finds the
page installable; after one visit the site plays with the server gone,
bspcast's own maps included; a new build is picked up whole on the next
visit, and not while another tab shows the old one."""
import functools
import os
import shutil
import subprocess
import sys
import tempfile
import time

from webdriver import (Browser, Checks, Player, Server, castrun_picture, page_picture,
                       parse_script, start_program)

SCRIPT = "12 Up\n3 Left\n"


def worker_ready(b):
    """Waits until the service worker has cached the site and controls the page."""
    b.eval("navigator.serviceWorker.ready.then(() => true)")
    b.wait_for("navigator.serviceWorker.controller !== null", what="the worker to take the page")


def clean_loads(b, url, checks):
    b.watch()
    b.open(url)
    b.wait_for("document.querySelectorAll('#programs img').length === 9 && "
               "[...document.querySelectorAll('#programs img')].every(i => i.complete)",
               what="the list's pictures")
    worker_ready(b)
    problems = b.problems()
    checks.check(not problems, "the list page loads with no console error and no failed request"
                 + "".join("\n       " + p for p in problems))
    start_program(b, url, "voxelcave", "seed=1")
    b.wait_for("castTest.pumps >= 10", what="voxelcave to run")
    problems = b.problems()
    checks.check(not problems, "a program's page loads and runs with no console error and no "
                 "failed request" + "".join("\n       " + p for p in problems))
    errors = b.send("Page.getInstallabilityErrors")["installabilityErrors"]
    checks.check(not errors, "the browser finds the page installable as an app"
                 + "".join(f"\n       {e['errorId']}" for e in errors))
    icons = b.eval("fetch('manifest.webmanifest').then(r => r.json()).then(m => Promise.all("
                   "m.icons.map(i => new Promise(done => { const p = new Image(); "
                   "p.onload = () => done(i.sizes === p.naturalWidth + 'x' + p.naturalHeight "
                   "&& p.naturalWidth); p.onerror = () => done(0); p.src = i.src; }))))")
    checks.check(sorted(icons) == [192, 512], f"the manifest's icons are 192 and 512 pixels: {icons}")
    favicon = b.eval("fetch('/favicon.ico', {cache: 'no-store'}).then(r => r.status)")
    checks.check(favicon == 200, f"/favicon.ico is there ({favicon})")


@functools.cache
def expected_picture(castrun, source, work):
    """castrun's picture of blockcast after SCRIPT, made once for both builds."""
    script = os.path.join(work, "offline.script")
    with open(script, "w") as f:
        f.write(SCRIPT)
    return castrun_picture(castrun, source, "blockcast", script, work)[0]


def plays(b, url, castrun, source, work, what, checks):
    """blockcast plays SCRIPT to castrun's picture."""
    start_program(b, url, "blockcast", "test&seed=1")
    Player(b).play(parse_script(SCRIPT))
    checks.check(page_picture(b)[0] == expected_picture(castrun, source, work),
                  f"{what}: blockcast plays to castrun's picture")


def offline(b, server, castrun, source, work, checks):
    url = server.url
    b.open(url)
    worker_ready(b)
    server.stop()
    try:
        b.open(url + "?load=offline")
        checks.check(b.eval("document.querySelectorAll('#programs a').length") == 9,
                     "with the server gone the list page loads")
        plays(b, url, castrun, source, work, "with the server gone", checks)
        # bspcast on a map of the user's own: read from the file, not the network.
        path = os.path.join(work, "own.txt")
        shutil.copy(os.path.join(source, "bspcast", "bigcastl.txt"), path)
        start_program(b, url, "bspcast", "test&seed=1")
        b.send("DOM.enable")
        root = b.send("DOM.getDocument")["root"]["nodeId"]
        node = b.send("DOM.querySelector", nodeId=root, selector="#map-file")["nodeId"]
        b.send("DOM.setFileInputFiles", files=[path], nodeId=node)
        b.wait_for("document.getElementById('map-name').textContent === 'own.txt'"
                   " && castTest.pumps >= 1", what="bspcast to start on the user's map")
        b.eval("castTest.step()")
        b.eval("castTest.step()")
        checks.check(b.eval("castTest.pumps") >= 3
                     and b.eval("document.getElementById('messages').hidden"),
                     "with the server gone bspcast opens a map of the user's own")
    finally:
        server.start()


def list_title(page, wanted, seconds=10):
    """The list page's title once it is loaded and WANTED(title), or None.
    The visit may first get a page that loads again by itself, or none."""
    end = time.time() + seconds
    while time.time() < end:
        try:
            title = page.eval("document.readyState === 'complete' && "
                              "document.querySelector('#list h1')?.textContent")
            if title and wanted(title):
                return title
        except RuntimeError:
            pass
        time.sleep(0.05)
    return None


def new_build(b, server, source, checks):
    """The served site changes (a new build); the next visits pick it up."""
    url = server.url
    site = server.site
    before = b.eval("caches.keys()")
    index = os.path.join(site, "index.html")
    with open(index, encoding="utf-8") as f:
        text = f.read()
    with open(index, "w", encoding="utf-8") as f:
        f.write(text.replace("<h1>Ray casting, nine ways</h1>",
                             "<h1>Ray casting, nine ways, once more</h1>"))
    # This Python: a version manager's python3 first on PATH takes seconds to start.
    subprocess.run([sys.executable, os.path.join(source, "web", "offline.py"), site,
                    os.path.join(source, "web", "sw.js")], check=True)
    # This visit still shows the build it has whole, and finds the new one.
    b.open(url + "?load=new-1")
    checks.check(b.eval("document.querySelector('#list h1').textContent")
                 == "Ray casting, nine ways",
                 "the visit that finds a new build still shows the old one whole")
    waiting = "navigator.serviceWorker.getRegistration().then(r => r.waiting !== null)"
    b.wait_for(waiting, what="the new build to be cached")
    # A visit in another tab meanwhile gets the old build too, and the new one
    # keeps waiting: taking over would leave this page of the old build with
    # the new build's files for whatever it fetches later.
    tab = b.new_tab()
    try:
        tab.send("Page.navigate", url=url + "?load=new-tab")
        title = list_title(tab, lambda title: title)
    finally:
        tab.close()
    checks.check(title == "Ray casting, nine ways" and b.eval(waiting)
                 and b.eval("caches.keys()").count(before[0]) == 1,
                 f"a visit in another tab meanwhile still gets the old build ({title!r})")
    # The page loads again by itself: what it is asked may find no page. The
    # new build takes over within a second or two (its worker waits for the
    # old one to stop, which a page that keeps the old one busy puts off by
    # the browser's 30 s idle time).
    b.send("Page.navigate", url=url + "?load=new-2")
    start = time.time()
    shown = list_title(b, lambda title: title.endswith("once more"))
    took = time.time() - start
    # The old build's cache goes once the new one has taken over.
    try:
        b.wait_for("caches.keys().then(k => k.length === 1)", seconds=10,
                   what="the old build's cache to go")
    except AssertionError:
        pass
    after = b.eval("caches.keys()")
    checks.check(shown is not None and len(before) == 1 and len(after) == 1 and after != before,
                 f"the next visit shows the new build, from its cache alone ({before} -> {after}, "
                 f"shown: {shown}, after {took:.1f} s)")


def run(site, castrun, source):
    checks = Checks()
    with tempfile.TemporaryDirectory() as work:
        # A copy of the site, which the new build changes.
        copy = os.path.join(work, "site")
        shutil.copytree(site, copy)
        server = Server(copy)
        b = Browser()
        try:
            clean_loads(b, server.url, checks)
            offline(b, server, castrun, source, work, checks)
            new_build(b, server, source, checks)
            plays(b, server.url, castrun, source, work, "the new build", checks)
        finally:
            b.close()
            server.stop()
    return checks.failures
