#!/usr/bin/env python3
"""Serves the built web site for ./run.sh web on http://localhost:PORT/.

usage: serve.py SITE_DIR PORT

Prints the address once the port is bound and listening, so that it can be
opened at once. A port that is taken is one line and status 2: another port
would be another origin, and what the page keeps offline belongs to its
origin, so the port is not changed behind the user's back. Ctrl+C stops it.
"""
import errno
import functools
import http.server
import sys


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    site, port_text = sys.argv[1:3]
    if not port_text.isdigit() or not 0 < int(port_text) < 65536:
        print(f"run.sh web: PORT must be a number from 1 to 65535, not {port_text!r}",
              file=sys.stderr)
        return 2
    port = int(port_text)
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print(f"run.sh web: port {port} is already in use (another ./run.sh web?); stop "
                  f"what uses it, or choose another with PORT=8080 ./run.sh web",
                  file=sys.stderr)
        else:
            print(f"run.sh web: cannot serve on port {port}: {error.strerror}", file=sys.stderr)
        return 2
    print(f"The nine programs in a browser: http://localhost:{port}/ (Ctrl+C stops the server)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
