#!/usr/bin/python3
"""./run.sh web's server (scripts/serve.py): on a free port it prints the
address and serves the site at once; on a port in use, an odd PORT or one it
may not take, it says so in one line on stderr, prints no address and ends
with status 2."""
import os
import socket
import subprocess
import sys
import tempfile
import urllib.request

serve = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "serve.py")
failures = 0


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what)
    failures += not ok


with tempfile.TemporaryDirectory() as site:
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("the site\n")
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    port = busy.getsockname()[1]

    # port, why it is refused
    refused = [(str(port), "a port in use"), ("80a", "a port that is not a number"),
               ("70000", "a port beyond 65535")]
    if os.geteuid() != 0:
        refused.append(("1", "a port only root may take"))
    for text, why in refused:
        done = subprocess.run([sys.executable, serve, site, text], capture_output=True, text=True,
                              timeout=30)
        check(done.returncode == 2 and done.stdout == "" and done.stderr.count("\n") == 1
              and done.stderr.startswith("run.sh web: ") and "Traceback" not in done.stderr,
              f"{why} is refused in one line with status 2: {done.stderr.strip()}")
    busy.close()

    # On a free port: the address first, and the site served as soon as it is printed.
    server = subprocess.Popen([sys.executable, serve, site, str(port)], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        line = server.stdout.readline()
        address = f"http://localhost:{port}/"
        body = urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=10).read().decode()
        check(address in line and body == "the site\n",
              f"on a free port it prints {address} and serves the site at once")
    finally:
        server.terminate()
        server.wait(10)

sys.exit(1 if failures else 0)
