#!/usr/bin/env python3
"""Writes the site's service worker: sw.js with the build's identifier (a
hash of every file of the site) and the list of those files put before it,
so that any change to the site is a new build the browsers pick up whole.

usage: offline.py SITE_DIR SW_JS
"""
import hashlib
import json
import os
import sys


def site_files(site):
    """Every file of the site but the worker itself, as relative URLs, sorted."""
    files = []
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if path != "sw.js":
                files.append(path)
    return sorted(files)


def main():
    site, source = sys.argv[1:3]
    files = site_files(site)
    digest = hashlib.sha256()
    for path in files:
        digest.update(path.encode() + b"\0")
        with open(os.path.join(site, path), "rb") as f:
            digest.update(f.read())
        digest.update(b"\0")
    with open(source, encoding="utf-8") as f:
        body = f.read()
    # The folder itself is the start page's address too.
    head = (f"const build = {json.dumps(digest.hexdigest()[:16])};\n"
            f"const files = {json.dumps(['./'] + files, indent=0)};\n")
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
        f.write(head + body)


if __name__ == "__main__":
    main()
